// "Results": what the catalogues answered, one column each, a row per detail.
// A tapped cell takes its value; "Use all" takes everything a column offers.
// Placeholders and columns still checking cannot be tapped.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.ProductCheck

Rectangle {
    id: grid

    // resultsForView's map: rows and columns.
    required property var results
    // The height of the screen the form is drawn on, in its own pixels.
    property real canvasHeight: 900
    property var take: (side, rowKey) => {}
    property var useAll: side => {}

    readonly property var rows: results.rows || []
    readonly property var columns: results.columns || []
    readonly property int rowHeight: CheckResultsSizes.lineHeight(canvasHeight, rows.length)
    readonly property real labelWidth: 70
    readonly property real cellWidth: columns.length > 0
                                      ? (width - 24 - 10 - labelWidth - 8 * columns.length) / columns.length : 0
    readonly property real rowsHeight: CheckResultsSizes.gridRowsHeight(canvasHeight, rowHeight, rows.length)

    objectName: "cb-results"
    implicitHeight: content.implicitHeight + 24
    radius: 14
    color: "#eef2f7"

    function font(size, weight) { return PosText.mono(PosColor.ink, size, weight).font }

    Column {
        id: content
        x: 12
        y: 12
        width: grid.width - 24

        Row {
            topPadding: 4
            spacing: 8
            Text {
                width: grid.labelWidth
                text: "Results"
                textFormat: Text.PlainText
                font: grid.font(14, 700)
                color: PosColor.ink
            }
            Repeater {
                model: grid.columns
                Item {
                    id: heading
                    required property var modelData
                    readonly property string text: modelData.heading
                    objectName: "cb-" + modelData.side + "-title"
                    width: grid.cellWidth
                    height: title.height
                    Row {
                        width: parent.width
                        Text {
                            id: title
                            width: Math.min(implicitWidth, parent.width - (checking.visible ? checking.width : 0))
                            text: heading.modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: grid.font(14, 700)
                            color: PosColor.ink
                        }
                        Text {
                            id: checking
                            visible: heading.modelData.busy
                            anchors.baseline: title.baseline
                            text: " · checking"
                            textFormat: Text.PlainText
                            font: grid.font(13, 600)
                            color: PosColor.muted
                        }
                    }
                }
            }
        }

        Flickable {
            objectName: "cb-rows"
            width: parent.width
            height: grid.rowsHeight
            contentHeight: rowsColumn.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn; visible: parent.interactive }

            Column {
                id: rowsColumn
                width: parent.width - 10
                Repeater {
                    model: grid.rows
                    Row {
                        id: line
                        required property var modelData
                        required property int index
                        topPadding: 4
                        spacing: 8
                        Text {
                            width: grid.labelWidth
                            height: grid.rowHeight
                            verticalAlignment: Text.AlignVCenter
                            text: line.modelData.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: grid.font(12, 700)
                            color: PosColor.inkSoft
                        }
                        Repeater {
                            model: grid.columns
                            Rectangle {
                                id: cell
                                required property var modelData
                                readonly property var value: modelData.cells[line.index]
                                readonly property string side: modelData.side
                                readonly property string text: value.text
                                readonly property bool used: value.used
                                readonly property bool acts: value.tappable
                                objectName: "cb-" + side + "-" + value.key
                                width: grid.cellWidth
                                height: grid.rowHeight
                                radius: 8
                                color: value.quiet || modelData.busy ? PosColor.surfaceSoft
                                                                      : used ? PosColor.blueFill : PosColor.white
                                border.width: value.quiet || modelData.busy ? 0 : used ? 2 : 1.5
                                border.color: used ? PosColor.blueBorder : PosColor.line

                                DashedEdge {
                                    anchors.fill: parent
                                    visible: cell.value.quiet || cell.modelData.busy
                                    color: PosColor.lineStrong
                                }
                                Row {
                                    x: 10
                                    width: parent.width - 20
                                    height: parent.height
                                    spacing: 6
                                    Text {
                                        width: parent.width - (usedMark.visible ? usedMark.width + 6 : 0)
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: cell.text
                                        textFormat: Text.PlainText
                                        wrapMode: Text.Wrap
                                        elide: Text.ElideRight
                                        maximumLineCount: 2
                                        // 1.2 times the size, so two lines fit the shortest cell.
                                        lineHeightMode: Text.FixedHeight
                                        lineHeight: 16
                                        font: grid.font(13, 600)
                                        color: cell.value.quiet || cell.modelData.busy ? PosColor.muted : PosColor.ink
                                    }
                                    Row {
                                        id: usedMark
                                        visible: cell.used
                                        anchors.verticalCenter: parent.verticalCenter
                                        spacing: 2
                                        PosIcon {
                                            anchors.verticalCenter: parent.verticalCenter
                                            name: "check"
                                            size: 14
                                            color: PosColor.good
                                        }
                                        Text {
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: "Used"
                                            textFormat: Text.PlainText
                                            font: grid.font(12, 800)
                                            color: PosColor.good
                                        }
                                    }
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    enabled: cell.acts
                                    onClicked: grid.take(cell.side, cell.value.key)
                                }
                            }
                        }
                    }
                }
            }
        }

        Row {
            topPadding: 4
            spacing: 8
            Text {
                width: grid.labelWidth
                height: grid.rowHeight
                verticalAlignment: Text.AlignVCenter
                text: "Use all"
                textFormat: Text.PlainText
                font: grid.font(12, 700)
                color: PosColor.inkSoft
            }
            Repeater {
                model: grid.columns
                Rectangle {
                    id: useAllKey
                    required property var modelData
                    readonly property string text: modelData.useAllLabel
                    readonly property bool acts: modelData.useAllEnabled
                    // The shop's own column has nothing to take: a blank space.
                    objectName: modelData.hasUseAll ? "cb-use-all-" + modelData.side : ""
                    width: grid.cellWidth
                    height: grid.rowHeight
                    radius: 8
                    color: !modelData.hasUseAll ? "transparent" : acts ? PosColor.blueInk : PosColor.greyFill
                    Text {
                        visible: useAllKey.modelData.hasUseAll
                        anchors.centerIn: parent
                        width: parent.width - 16
                        horizontalAlignment: Text.AlignHCenter
                        text: useAllKey.text
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: grid.font(15, 700)
                        color: useAllKey.acts ? PosColor.white : PosColor.muted
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: useAllKey.acts
                        onClicked: grid.useAll(useAllKey.modelData.side)
                    }
                }
            }
        }
    }
}
