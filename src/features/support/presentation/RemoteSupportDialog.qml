// Remote support: a waiting request with Accept and Decline, a running
// session with its time left and End session, or what is left after one.
// Every word and flag comes from the controller.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Support

Item {
    id: root

    required property RemoteSupportDialogController controller
    function open() { frame.open() }
    function close() { frame.close() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    PosDialogFrame {
        id: frame
        objectName: "remote-support-dialog"
        title: "Remote support"
        maxWidth: 520
        closePolicy: Popup.NoAutoClose
        showClose: root.controller.look !== "active"
        closeLabel: root.controller.look === "request" ? "Decline" : "Close"
        closeKey: root.controller.look === "request" ? "remote-support-decline" : "remote-support-close"
        closeEnabled: !root.controller.busy
        closeAction: root.controller.look === "request" ? () => root.controller.decline()
                                                        : () => root.controller.close()
        action: root.controller.look === "request" ? acceptKey
                : root.controller.look === "active" ? endKey : null

        Component {
            id: acceptKey
            PosButton {
                objectName: "remote-support-accept"
                height: 72
                kind: "success"
                label: "Accept"
                action: root.controller.busy ? null : () => root.controller.accept()
            }
        }
        Component {
            id: endKey
            PosButton {
                objectName: "remote-support-end"
                height: 72
                kind: "danger"
                label: "End session"
                action: root.controller.busy ? null : () => root.controller.end()
            }
        }

        Column {
            width: parent.width
            spacing: 12

            Text {
                objectName: "remote-support-message"
                width: parent.width
                text: root.controller.message
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: PosText.body.font
                color: PosColor.ink
            }
            Text {
                objectName: "remote-support-left"
                visible: root.controller.left !== ""
                width: parent.width
                text: root.controller.left
                textFormat: Text.PlainText
                font.family: PosText.caption.family
                font.pixelSize: PosText.caption.size
                font.weight: root.controller.endingSoon ? Font.Bold : Font.Medium
                color: root.controller.endingSoon ? "#8A5300" : "#6F6F69"
            }
            PosNote {
                objectName: "remote-support-error"
                visible: root.controller.error !== ""
                width: parent.width
                text: root.controller.error
                failure: true
            }
        }
    }
}
