// A set-up form shown in place of the System diagnostics dialog: one choice,
// its note, and "Save"; "Back" returns to the device list.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Hardware

Item {
    id: root

    required property DeviceSetupForm form
    function open() { frame.open() }
    function close() { frame.close() }
    // The form's frame closed, by its buttons or by Escape.
    signal dismissed()

    anchors.fill: parent

    PosDialogFrame {
        id: frame
        objectName: "device-setup"
        title: root.form.title
        maxWidth: 1040
        closePolicy: Popup.CloseOnEscape
        closeLabel: "Back"
        closeKey: "device-setup-back"
        closeAction: () => root.form.goBack()
        onClosed: root.dismissed()
        action: Component {
            PosButton {
                objectName: "device-setup-save"
                height: 72
                kind: "primary"
                label: "Save"
                action: root.form.canSave ? () => root.form.save() : null
            }
        }

        Column {
            width: Math.min(parent.width, 520)
            spacing: 16

            PosField {
                width: parent.width
                label: root.form.fieldLabel
                PosSelect {
                    objectName: root.form.fieldKey
                    width: parent.width
                    height: 56
                    items: root.form.choices
                    value: root.form.chosen
                    choose: (value) => root.form.choose(value)
                }
            }

            PosNote {
                objectName: "device-setup-note"
                width: parent.width
                visible: root.form.note !== ""
                text: root.form.note
            }

            PosNote {
                objectName: "device-setup-failure"
                width: parent.width
                visible: root.form.failure !== ""
                failure: true
                text: root.form.failure
            }
        }
    }
}
