// Contact support: the reasons to tap while no request is open, or the open
// request with its support number and OK. Every word and flag comes from the
// controller.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Support

Item {
    id: root

    required property ContactSupportDialogController controller
    function open() { frame.open() }
    function close() { frame.close() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    PosDialogFrame {
        id: frame
        objectName: "contact-support"
        title: "Contact support"
        maxWidth: root.controller.showsRequest ? 640 : 920
        closePolicy: Popup.NoAutoClose
        showClose: !root.controller.showsRequest
        closeKey: "contact-support-close"
        closeAction: () => root.controller.close()
        action: root.controller.showsRequest ? okKey : null

        Component {
            id: okKey
            PosButton {
                objectName: "contact-support-ok"
                height: 72
                kind: "primary"
                label: "OK"
                action: () => root.controller.close()
            }
        }

        Item {
            visible: !root.controller.loaded && !root.controller.showsRequest
            width: parent.width
            height: visible ? 260 : 0
        }

        Column {
            visible: root.controller.loaded && !root.controller.showsRequest
            width: parent.width
            spacing: 12

            PosField {
                width: parent.width
                label: "Reason"
                PosReasonChipGrid {
                    objectName: "contact-support-reasons"
                    width: parent.width
                    columns: 4
                    chipHeight: 68
                    fontSize: 18
                    keyPrefix: "contact-support-reason"
                    items: root.controller.reasons
                    selected: root.controller.chosen === undefined ? null : root.controller.chosen
                    choose: root.controller.busy ? null
                            : value => { if (value !== null) root.controller.choose(value) }
                }
            }
            PosNote {
                objectName: "contact-support-error"
                visible: root.controller.error !== ""
                width: parent.width
                text: root.controller.error
                failure: true
            }
        }

        SupportUnderReview {
            objectName: "contact-support-request"
            visible: root.controller.showsRequest
            width: parent.width
            request: root.controller.request
        }
    }
}
