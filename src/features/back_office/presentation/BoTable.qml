// A back office list: a header of column titles, one row per item (tapping
// one hands it to onTap), the empty text when there are none, and a footer.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.BackOffice

Rectangle {
    id: table

    // Maps of "title", "flex", "width" (fixed when set), "alignRight",
    // "cell": the name of the row's field the cell shows, and optionally
    // "strong" (semibold) or "pill": the row's field naming the pill's kind.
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
                // A column with "pill" shows its text as a pill of the kind
                // that the row's field of that name holds.
                readonly property bool asPill: !cellRow.header && !!modelData.pill
                width: table.widths[index] || 0
                height: cellRow.height
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: modelData.alignRight ? Text.AlignRight : Text.AlignLeft
                text: asPill ? "" : cellRow.header ? modelData.title : String(cellRow.row ? (cellRow.row[modelData.cell] ?? "") : "")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: cellRow.header ? PosText.muted.family : PosText.body.family
                font.pixelSize: cellRow.header ? 12.5 : PosText.body.size
                font.weight: cellRow.header ? Font.Bold : modelData.strong ? Font.DemiBold : PosText.body.weight
                font.letterSpacing: cellRow.header ? 0.9 : 0
                font.capitalization: cellRow.header ? Font.AllUppercase : Font.MixedCase
                color: cellRow.header ? PosText.muted.color : PosColor.ink

                BoPill {
                    visible: cell.asPill
                    anchors.verticalCenter: parent.verticalCenter
                    x: cell.modelData.alignRight ? parent.width - width : 0
                    text: cell.asPill && cellRow.row ? String(cellRow.row[cell.modelData.cell] ?? "") : ""
                    kind: cell.asPill && cellRow.row ? String(cellRow.row[cell.modelData.pill] ?? "plain") : "plain"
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
