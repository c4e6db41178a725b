// "New customer": a nickname and a phone number, saved as a shop customer
// who is then put on the sale. Only its own buttons close it.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.SaleScreen

Item {
    id: root

    required property NewCustomerDialogController controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    PosDialogFrame {
        id: frame
        objectName: "new-customer-dialog"
        title: "New customer"
        closeLabel: "Close"
        closeKey: "customer-dialog-close"
        maxWidth: 560
        closePolicy: Popup.NoAutoClose
        closeAction: () => root.controller.dismiss()
        action: saveButton
        onClosed: root.controller.dismiss()
        onOpened: nickname.forceActiveFocus()

        Column {
            width: parent.width
            spacing: 18

            PosField {
                width: parent.width
                label: "Nickname"

                PosTextInput {
                    id: nickname
                    objectName: "customer-nickname"
                    width: parent.width
                    height: 44
                    text: root.controller.nickname
                    inputMethodHints: Qt.ImhNoPredictiveText
                    onTextEdited: root.controller.nickname = text
                    Keys.onReturnPressed: phone.box.forceActiveFocus()
                    Keys.onEnterPressed: phone.box.forceActiveFocus()
                }
            }

            PhoneField {
                id: phone
                width: parent.width
                country: root.controller.country
                text: root.controller.phone
                Connections {
                    target: phone.box
                    function onTextChanged() { root.controller.phone = phone.box.text }
                }
            }

            PosNote {
                objectName: "customer-dialog-error"
                visible: root.controller.error !== ""
                width: parent.width
                failure: true
                text: root.controller.error
            }
        }
    }

    Component {
        id: saveButton

        PosButton {
            objectName: "save-customer"
            height: 72
            width: 240
            kind: "primary"
            label: root.controller.saveLabel
            action: root.controller.saving ? null : () => root.controller.save()
        }
    }
}
