// The staff purchase check: the buyer's Staff ID is filled in and they type
// their own PIN beside the keypad. Only its own buttons close it.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.StaffLogin
import Vantrel.SaleScreen

Item {
    id: root

    required property StaffBuyerDialogController controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    PosDialogFrame {
        id: frame
        objectName: "staff-buyer-dialog"
        title: root.controller.title
        closeLabel: "Close"
        closeKey: "staff-buyer-close"
        maxWidth: 640
        closePolicy: Popup.NoAutoClose
        closeAction: () => root.controller.dismiss()
        action: confirmButton
        onClosed: root.controller.dismiss()
        // The Staff ID is theirs already: after the first frame they type their PIN.
        onOpened: Qt.callLater(() => root.controller.entry.focusRequested(StaffCodeEntry.Pin))

        Row {
            width: parent.width
            spacing: 24

            StaffCodeFields {
                width: parent.width - keypad.width - parent.spacing
                entry: root.controller.entry
                dialogStyle: true
                pinHint: "Their PIN"
            }

            StaffCodeKeypad {
                id: keypad
                objectName: "staff-buyer-keypad"
                width: 260
                enabled: !root.controller.entry.busy
                entry: root.controller.entry
                showAction: false
                actionLabel: "Confirm"
                busyLabel: "Checking…"
            }
        }
    }

    Component {
        id: confirmButton

        StaffCodeAction {
            height: 72
            width: 240
            kind: "success"
            entry: root.controller.entry
            actionLabel: "Confirm"
            busyLabel: "Checking…"
        }
    }
}
