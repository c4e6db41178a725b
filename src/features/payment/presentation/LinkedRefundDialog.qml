// The window that gives a card leg back through the backend: asks staff to
// send it, shows it going, and says why nothing went back or that the answer
// is not known yet. It cannot be closed while the refund is going, and a tap
// outside never closes it.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Payment

Item {
    id: root

    required property LinkedRefundWindow controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    Component {
        id: sendKey
        PosButton {
            objectName: "linked-refund-send"
            height: 72
            kind: "success"
            label: root.controller.sendLabel
            action: () => root.controller.send()
        }
    }

    PosDialogFrame {
        id: frame
        title: root.controller.title
        maxWidth: 520
        closePolicy: Popup.NoAutoClose
        showClose: root.controller.closeShown
        closeAction: () => root.controller.close()
        action: root.controller.sendLabel !== "" ? sendKey : null

        Column {
            objectName: "linked-refund-dialog"
            width: parent.width
            spacing: 18

            CardAmountRow {
                icon: root.controller.icon
                amountText: root.controller.amountText
                failed: root.controller.failed
            }

            Text {
                objectName: "linked-refund-text"
                visible: text !== ""
                width: parent.width
                text: root.controller.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: PosText.h3.font
                lineHeightMode: Text.FixedHeight
                lineHeight: PosText.linePixels(font, PosText.h3.lineHeight)
                color: PosText.h3.color
            }

            Text {
                objectName: "linked-refund-note"
                visible: text !== ""
                width: parent.width
                text: root.controller.note
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: PosText.body.font
                lineHeightMode: Text.FixedHeight
                lineHeight: PosText.linePixels(font, PosText.body.lineHeight)
                color: PosText.body.color
            }

            PosNote {
                objectName: "linked-refund-error"
                visible: text !== ""
                width: parent.width
                failure: true
                text: root.controller.error
            }

            Column {
                visible: root.controller.step === LinkedRefundWindow.Sending
                width: parent.width
                spacing: 14

                ProgressBar {
                    width: parent.width
                    height: 4
                    indeterminate: true
                }

                PosButton {
                    objectName: "linked-refund-sending"
                    width: parent.width
                    height: 72
                    kind: "success"
                    label: root.controller.sendingLabel
                    action: null
                }
            }
        }
    }
}
