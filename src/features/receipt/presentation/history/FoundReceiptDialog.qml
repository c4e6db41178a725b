// A sale found by the receipt search: its receipt as a copy, and "Refund"
// when something is left to refund (or the badge saying nothing is). A tap
// outside closes it.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Receipt

Item {
    id: root

    required property FoundReceiptController controller
    function open() { frame.open() }

    anchors.fill: parent

    PosDialogFrame {
        id: frame
        objectName: "found-receipt"
        title: root.controller.title
        maxWidth: 440
        closeKey: "close-receipt"
        action: root.controller.showRefund ? refundButton : root.controller.showNoneLeft ? noneLeft : null
        onClosed: root.controller.dismiss()

        Column {
            width: parent.width
            spacing: 12

            Item {
                width: parent.width
                height: 160
                visible: root.controller.face === ReceiptHistory.Loading

                BusyIndicator {
                    anchors.centerIn: parent
                    running: parent.visible
                }
            }

            PosNote {
                objectName: "found-receipt-failure"
                width: parent.width
                visible: root.controller.face === ReceiptHistory.Failed
                failure: true
                text: root.controller.failure
            }

            Rectangle {
                objectName: "receipt"
                width: parent.width
                height: paper.implicitHeight + 32
                visible: root.controller.face === ReceiptHistory.Loaded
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

    Component {
        id: refundButton

        Item {
            implicitHeight: 72

            PosButton {
                objectName: "found-receipt-refund"
                anchors.right: parent.right
                width: 150
                height: 72
                kind: "refund"
                icon: "undo"
                label: "Refund"
                action: () => root.controller.askRefund()
            }
        }
    }

    Component {
        id: noneLeft

        Item {
            implicitHeight: 72

            Rectangle {
                objectName: "found-receipt-none-left"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: noneText.implicitWidth + 28
                height: 36
                radius: 18
                color: PosColor.badWash

                Text {
                    id: noneText
                    anchors.centerIn: parent
                    text: "Refundable quantity 0"
                    textFormat: Text.PlainText
                    font.family: PosText.body.family
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    color: PosColor.bad
                }
            }
        }
    }

    PosDialogFrame {
        id: question
        objectName: "refund-question"
        title: "Are you sure you want to refund this receipt?"
        maxWidth: 520
        visible: root.controller.asking
        closeLabel: "No"
        closeKey: "refund-question-no"
        closeAction: () => root.controller.answerRefund(false)
        action: yesButton
        onClosed: if (root.controller.asking) root.controller.answerRefund(false)
    }

    Component {
        id: yesButton

        PosButton {
            objectName: "refund-question-yes"
            height: 72
            kind: "primary"
            label: "Yes"
            action: () => root.controller.answerRefund(true)
        }
    }
}
