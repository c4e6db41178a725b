// The card window, for a card payment or a refund to a card: follows the card
// machine, asks staff to check a signature or say whether the machine took
// the money, offers Cancel, and shows why nothing went through. Only a failed
// window can be closed; a tap outside never closes it.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Payment

Item {
    id: root

    required property CardRunWindow controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    PosDialogFrame {
        id: frame
        title: root.controller.title
        maxWidth: 520
        closePolicy: Popup.NoAutoClose
        showClose: root.controller.failed
        closeAction: () => root.controller.close()

        Column {
            objectName: root.controller.windowName
            width: parent.width
            spacing: 18

            CardAmountRow {
                icon: root.controller.icon
                amountText: root.controller.amountText
                failed: root.controller.failed
            }

            Text {
                objectName: "card-window-text"
                visible: !root.controller.failed
                width: parent.width
                text: root.controller.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: PosText.body.font
                lineHeightMode: Text.FixedHeight
                lineHeight: PosText.linePixels(font, PosText.body.lineHeight)
                color: PosText.body.color
            }

            PosNote {
                objectName: "card-window-error"
                visible: root.controller.failed
                width: parent.width
                failure: true
                text: root.controller.failed ? root.controller.text : ""
            }

            Row {
                visible: root.controller.face === CardRunWindow.Signature || root.controller.face === CardRunWindow.Ask
                width: parent.width
                spacing: 12

                PosButton {
                    objectName: "card-answer-no"
                    width: (parent.width - 12) / 2
                    height: 72
                    kind: "outline"
                    label: root.controller.noLabel
                    action: () => root.controller.answer(false)
                }
                PosButton {
                    objectName: "card-answer-yes"
                    width: (parent.width - 12) / 2
                    height: 72
                    kind: "success"
                    label: root.controller.yesLabel
                    action: () => root.controller.answer(true)
                }
            }

            Column {
                visible: root.controller.face === CardRunWindow.Progress
                width: parent.width
                spacing: 14

                Text {
                    objectName: "card-still-waiting"
                    visible: root.controller.stillWaiting
                    width: parent.width
                    text: "Still waiting for the card machine."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: PosText.muted.font
                    color: PosText.muted.color
                }

                ProgressBar {
                    width: parent.width
                    height: 4
                    indeterminate: true
                }

                PosButton {
                    objectName: "card-cancel"
                    visible: root.controller.cancelShown
                    width: parent.width
                    height: 72
                    kind: "destructive"
                    label: root.controller.cancelLabel
                    action: root.controller.cancelling ? null : () => root.controller.cancel()
                }
            }
        }
    }
}
