// The body of the Reconcile page: loading, a failed load with "Try again",
// or the day's tabs, unsent notes, totals and lines. The page's frame (back
// link, title, till picker, Close) is its holder's.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Shift

Item {
    id: root

    required property ReconcileController controller

    // The sum of the column weights, so each column takes its share.
    readonly property real weightSum: root.controller.columns.reduce((sum, c) => sum + c.weight, 0)

    component Cells: Item {
        id: cells
        property var texts: []
        property string note: ""
        property bool flagged: false
        property bool header: false
        readonly property real room: width - 10 * (root.controller.columns.length - 1)

        implicitHeight: Math.max(header ? 36 : 54, line.implicitHeight + 16)

        Row {
            id: line
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            spacing: 10

            Repeater {
                model: root.controller.columns

                Column {
                    required property var modelData
                    required property int index
                    readonly property bool last: index === root.controller.columns.length - 1
                    width: cells.room * modelData.weight / root.weightSum
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2

                    Text {
                        width: parent.width
                        text: cells.header ? modelData.title : (cells.texts[index] || "")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        horizontalAlignment: parent.last ? Text.AlignRight : Text.AlignLeft
                        font.family: cells.header ? PosText.label.family : PosText.body.family
                        font.pixelSize: cells.header ? PosText.label.size : PosText.body.size
                        font.weight: cells.header ? PosText.label.weight : PosText.body.weight
                        font.letterSpacing: cells.header ? PosText.label.letterSpacing : 0
                        font.capitalization: cells.header ? Font.AllUppercase : Font.MixedCase
                        color: cells.header ? PosText.label.color : PosColor.ink
                    }
                    Text {
                        width: parent.width
                        visible: !cells.header && index === root.controller.noteColumn && cells.note !== ""
                        text: cells.note
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: PosText.muted.family
                        font.pixelSize: PosText.muted.size
                        font.weight: cells.flagged ? Font.DemiBold : PosText.muted.weight
                        color: cells.flagged ? PosColor.warn : PosText.muted.color
                    }
                }
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: root.controller.face === ReconcileController.Loading
        visible: running
    }

    Column {
        width: root.width
        spacing: 16
        visible: root.controller.face === ReconcileController.Failed

        PosNote {
            objectName: "reconcile-failure"
            width: parent.width
            failure: true
            text: root.controller.loadFailure
        }
        PosButton {
            objectName: "reconcile-try-again"
            width: 240
            height: 64
            kind: "primary"
            icon: "refresh"
            label: "Try again"
            action: () => root.controller.tryAgain()
        }
    }

    Item {
        anchors.fill: parent
        visible: root.controller.face === ReconcileController.Loaded

        Column {
            id: top
            width: parent.width
            spacing: 12

            Row {
                id: tabs
                height: 48
                spacing: 6

                Repeater {
                    model: root.controller.filterLabels

                    Rectangle {
                        required property string modelData
                        required property int index
                        readonly property bool chosen: index === root.controller.filterIndex
                        objectName: "reconcile-tab-" + index
                        width: tabText.implicitWidth + 32
                        height: tabs.height
                        radius: 10
                        color: chosen ? PosColor.ink : PosColor.sunken

                        Text {
                            id: tabText
                            anchors.centerIn: parent
                            text: parent.modelData
                            textFormat: Text.PlainText
                            font: PosText.button.font
                            color: parent.chosen ? PosColor.onInk : PosColor.ink
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: root.controller.chooseFilter(parent.index)
                        }
                    }
                }
            }

            Repeater {
                model: root.controller.unsentNotes

                PosNote {
                    required property var modelData
                    objectName: modelData.key
                    width: top.width
                    icon: "cloud_off"
                    text: modelData.text
                }
            }

            Rectangle {
                id: totals
                objectName: "reconcile-totals"
                width: top.width
                height: 76
                radius: 12
                color: PosColor.surface
                border.width: 1
                border.color: PosColor.line

                Repeater {
                    model: root.controller.totals

                    Item {
                        required property var modelData
                        required property int index
                        // Whole pixels, so every dividing line is drawn sharp.
                        x: Math.round(index * totals.width / 6)
                        width: Math.round((index + 1) * totals.width / 6) - x
                        height: totals.height

                        Rectangle {
                            visible: parent.index > 0
                            width: 1
                            height: parent.height - 24
                            anchors.verticalCenter: parent.verticalCenter
                            color: PosColor.divider
                        }
                        Column {
                            x: 16
                            width: parent.width - 32
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4

                            Text {
                                width: parent.width
                                text: parent.parent.modelData.label
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.family: PosText.label.family
                                font.pixelSize: PosText.label.size
                                font.weight: PosText.label.weight
                                font.letterSpacing: PosText.label.letterSpacing
                                font.capitalization: Font.AllUppercase
                                color: PosText.label.color
                            }
                            Text {
                                objectName: parent.parent.modelData.key
                                width: parent.width
                                text: parent.parent.modelData.amount
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font: PosText.mono(PosColor.ink, 20, Font.Bold).font
                                color: PosColor.ink
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            id: table
            y: top.height + 12
            width: parent.width
            height: parent.height - y
            radius: 12
            color: PosColor.surface
            border.width: 1
            border.color: PosColor.line
            clip: true

            Rectangle {
                id: headBand
                x: 1
                y: 1
                width: table.width - 2
                height: head.implicitHeight
                color: PosColor.surfaceSoft
                radius: 11

                Cells {
                    id: head
                    x: 15
                    width: parent.width - 30
                    height: parent.height
                    header: true
                }
            }

            Text {
                objectName: "reconcile-empty"
                anchors.centerIn: list
                visible: root.controller.empty
                text: "Nothing here yet"
                textFormat: Text.PlainText
                font: PosText.body.font
                color: PosColor.muted
            }

            ListView {
                id: list
                objectName: "reconcile-lines"
                x: 1
                y: headBand.y + headBand.height
                width: table.width - 2
                height: table.height - y - 1
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: root.controller.rows
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                delegate: Rectangle {
                    required property var modelData
                    objectName: modelData.key
                    width: list.width
                    height: cells.implicitHeight + 1
                    color: modelData.flagged ? PosColor.warnWash : "transparent"

                    Cells {
                        id: cells
                        x: 15
                        width: parent.width - 30
                        height: parent.height - 1
                        texts: parent.modelData.cells
                        note: parent.modelData.note
                        flagged: parent.modelData.flagged
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: PosColor.divider
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: parent.modelData.opens
                        onClicked: root.controller.openLine(parent.modelData.id)
                    }
                }
            }

            ArrowKeyScroll {
                target: list
                step: 72
            }
        }
    }
}
