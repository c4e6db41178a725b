// A back office list: a header of column titles, one row per item (tapping
// one hands it to onTap), the empty text when there are none, and a footer.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.BackOffice

Rectangle {
    id: table

    // Maps of "title", "flex", "width" (fixed when set), "alignRight", and
    // "cell": the name of the row's field the cell shows; with "pillKind"
    // (the field of the pill's kind) the cell is a pill, with "bold" semibold;
    // optionally "mono" (monospaced figures) and "size" (the cells' text size).
    property var columns: []
    property var rows: []
    property var onTap: null
    property string emptyText: ""
    // The row's field that makes its key.
    property string rowKey: "key"
    property bool hasFooter: false
    property int footerStart: 0
    property int footerTotal: 0
    property var onPage: null

    readonly property var widths: BoRules.columnWidths(columns, width - 32)

    color: PosColor.surface
    radius: 12
    border.width: 1
    border.color: PosColor.line
    clip: true

    component Cells: Row {
        id: cellRow
        property var row: null
        property bool header: false
        x: 16
        width: table.width - 32
        height: parent.height
        spacing: 12

        Repeater {
            model: table.columns

            Text {
                id: cell
                required property var modelData
                required property int index
                readonly property bool pillCell: !cellRow.header && modelData.pillKind !== undefined
                width: table.widths[index] || 0
                height: cellRow.height
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: modelData.alignRight ? Text.AlignRight : Text.AlignLeft
                text: cellRow.header ? modelData.title
                                     : pillCell ? "" : String(cellRow.row ? (cellRow.row[modelData.cell] ?? "") : "")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: cellRow.header ? PosText.muted.family
                             : modelData.mono ? PosText.mono().family : PosText.body.family
                font.pixelSize: cellRow.header ? 12.5 : (modelData.size ?? PosText.body.size)
                font.weight: cellRow.header ? Font.Bold : modelData.bold ? Font.DemiBold : PosText.body.weight
                font.letterSpacing: cellRow.header ? 0.9 : 0
                font.capitalization: cellRow.header ? Font.AllUppercase : Font.MixedCase
                color: cellRow.header ? PosText.muted.color : PosColor.ink

                BoPill {
                    visible: parent.pillCell
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.right: parent.modelData.alignRight ? parent.right : undefined
                    text: parent.pillCell && cellRow.row ? String(cellRow.row[parent.modelData.cell] ?? "") : ""
                    kind: parent.pillCell && cellRow.row ? String(cellRow.row[parent.modelData.pillKind] ?? "plain") : "plain"
                }
            }
        }
    }

    Rectangle {
        id: head
        x: 1
        y: 1
        width: table.width - 2
        height: 40
        radius: 11
        color: PosColor.surfaceSoft

        Cells { header: true }
    }

    Text {
        objectName: "back-office-table-empty"
        anchors.centerIn: list
        visible: table.rows.length === 0
        text: table.emptyText
        textFormat: Text.PlainText
        font: PosText.muted.font
        color: PosText.muted.color
    }

    ListView {
        id: list
        objectName: "back-office-table-rows"
        x: 1
        y: head.y + head.height
        width: table.width - 2
        height: (footerLoader.active ? footerLoader.y : table.height - 1) - y
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: table.rows
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        delegate: Item {
            required property var modelData
            objectName: String(modelData[table.rowKey] ?? "")
            width: list.width
            height: 52

            Rectangle {
                width: parent.width
                height: 1
                color: PosColor.divider
            }
            Cells { row: parent.modelData }
            MouseArea {
                anchors.fill: parent
                enabled: typeof table.onTap === "function"
                onClicked: table.onTap(parent.modelData)
            }
        }
    }

    ArrowKeyScroll {
        target: list
        step: 52
    }

    Loader {
        id: footerLoader
        x: 1
        y: table.height - 57
        width: table.width - 2
        height: 56
        active: table.hasFooter
        sourceComponent: BoFooter {
            start: table.footerStart
            shown: table.rows.length
            total: table.footerTotal
            onPage: table.onPage
        }
    }
}
