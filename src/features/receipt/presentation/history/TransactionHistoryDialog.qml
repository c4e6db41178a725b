// "Transaction history": today's sales and refunds one at a time, newest
// first, and the receipt of one of them as a copy, ready to print. A tap
// outside closes it.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Receipt

Item {
    id: root

    required property TransactionHistoryController controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onToast(message) { Toasts.show(root, message, "error", true) }
    }

    component StepControl: Item {
        id: stepper
        property string label
        property string icon
        property bool iconAfter: false
        property bool enabledNow: true
        property var action: null
        width: 200
        height: 190

        Row {
            anchors.centerIn: parent
            spacing: 8
            layoutDirection: stepper.iconAfter ? Qt.RightToLeft : Qt.LeftToRight

            PosIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: stepper.icon
                size: 32
                color: stepper.enabledNow ? PosColor.ink : PosColor.disabled
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: stepper.label
                textFormat: Text.PlainText
                font: PosText.h3.font
                color: stepper.enabledNow ? PosColor.ink : PosColor.disabled
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: stepper.enabledNow
            onClicked: stepper.action()
        }
    }

    PosDialogFrame {
        id: frame
        objectName: "transaction-history"
        title: root.controller.title
        maxWidth: 900
        back: root.controller.isOpen ? backLink : null
        action: root.controller.empty ? null : root.controller.isOpen ? printButton : openButton
        onClosed: root.controller.dismiss()

        Item {
            width: parent.width
            height: root.controller.empty ? 260 : root.controller.isOpen
                    ? root.controller.paperHeight(root.height) : 190

            Text {
                objectName: "history-empty"
                anchors.centerIn: parent
                visible: root.controller.empty
                text: "No sales yet today"
                textFormat: Text.PlainText
                font: PosText.body.font
                color: PosColor.muted
            }

            Rectangle {
                objectName: "history-card"
                anchors.fill: parent
                visible: !root.controller.empty && !root.controller.isOpen
                radius: 14
                color: PosColor.surface
                border.width: 1
                border.color: PosColor.line

                StepControl {
                    objectName: "history-previous"
                    anchors.left: parent.left
                    label: "Previous"
                    icon: "chevron_left"
                    enabledNow: root.controller.canPrevious
                    action: () => root.controller.step(-1)
                }

                Column {
                    x: 200
                    width: parent.width - 400
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10

                    Text {
                        objectName: "history-title"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: root.controller.entryTitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: PosText.h1.font
                        color: PosColor.ink
                    }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        height: 30
                        spacing: 0
                        scale: Math.min(1, (parent.width) / Math.max(1, implicitWidth))

                        Text {
                            objectName: "history-number"
                            text: root.controller.entryNumber
                            textFormat: Text.PlainText
                            font: PosText.mono(PosColor.inkSoft, 20, Font.Medium).font
                            color: PosColor.inkSoft
                        }
                        Text {
                            visible: root.controller.entryAmount !== "" && root.controller.entryNumber !== ""
                            text: "  \u00b7  "
                            textFormat: Text.PlainText
                            font: PosText.mono(PosColor.muted, 20, Font.Medium).font
                            color: PosColor.muted
                        }
                        Text {
                            objectName: "history-amount"
                            text: root.controller.entryAmount
                            textFormat: Text.PlainText
                            font: PosText.mono(PosColor.ink, 20, Font.Bold).font
                            color: PosColor.ink
                        }
                    }
                    Text {
                        objectName: "history-time"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: root.controller.entryTime
                        textFormat: Text.PlainText
                        font: PosText.muted.font
                        color: PosText.muted.color
                    }
                }

                StepControl {
                    objectName: "history-next"
                    anchors.right: parent.right
                    label: "Next"
                    icon: "chevron_right"
                    iconAfter: true
                    enabledNow: root.controller.canNext
                    action: () => root.controller.step(1)
                }
            }

            Item {
                anchors.fill: parent
                visible: root.controller.isOpen

                BusyIndicator {
                    anchors.centerIn: parent
                    running: root.controller.face === ReceiptHistory.Loading
                    visible: running
                }

                PosNote {
                    objectName: "history-failure"
                    width: parent.width
                    visible: root.controller.face === ReceiptHistory.Failed
                    failure: true
                    text: root.controller.failure
                }

                Flickable {
                    objectName: "history-paper"
                    width: 440
                    height: parent.height
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: root.controller.face === ReceiptHistory.Loaded
                    contentWidth: width
                    contentHeight: paperCard.height
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                    Rectangle {
                        id: paperCard
                        objectName: "receipt"
                        width: 440
                        height: paper.implicitHeight + 32
                        radius: 12
                        color: PosColor.white
                        border.width: 1
                        border.color: PosColor.line

                        ReceiptPaper {
                            id: paper
                            x: 16
                            y: 16
                            width: parent.width - 32
                            paperModel: root.controller.paper
                        }
                    }
                }
            }
        }
    }

    Component {
        id: backLink

        BackLinkText {
            objectName: "history-back"
            label: "Transaction history"
            action: () => root.controller.back()
        }
    }

    Component {
        id: openButton

        PosButton {
            objectName: "history-open"
            height: 72
            kind: "primary"
            icon: "receipt_long"
            label: "Open receipt"
            action: () => root.controller.open()
        }
    }

    Component {
        id: printButton

        PosButton {
            objectName: "history-print"
            height: 72
            kind: "primary"
            icon: root.controller.printIcon
            label: root.controller.printLabel
            action: root.controller.printState === ReceiptHistory.Idle ? () => root.controller.print() : null
        }
    }
}
