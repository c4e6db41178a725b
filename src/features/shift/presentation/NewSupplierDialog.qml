// The new supplier dialog: the supplier's name and "Add supplier".
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Shift

Item {
    id: root

    required property NewSupplierController controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    PosDialogFrame {
        id: frame
        objectName: "new-supplier-dialog"
        title: "New supplier"
        maxWidth: 560
        closePolicy: Popup.NoAutoClose
        closeEnabled: root.controller.closeEnabled
        closeAction: () => root.controller.dismiss()
        action: addButton
        onOpened: nameField.forceActiveFocus()

        Column {
            width: parent.width
            spacing: 12

            PosField {
                width: parent.width
                label: "Supplier name"

                PosTextInput {
                    id: nameField
                    objectName: "new-supplier-name"
                    width: frame.width - 48
                    height: 56
                    maximumLength: 120
                    text: root.controller.name
                    onTextEdited: root.controller.setName(text)
                    Keys.onReturnPressed: root.controller.add()
                    Keys.onEnterPressed: root.controller.add()
                }
            }

            PosNote {
                objectName: "new-supplier-failure"
                visible: root.controller.failure !== ""
                width: parent.width
                failure: true
                text: root.controller.failure
            }
        }
    }

    Component {
        id: addButton

        PosButton {
            objectName: "add-supplier"
            height: 72
            kind: "success"
            label: root.controller.addLabel
            action: root.controller.canAdd ? () => root.controller.add() : null
        }
    }
}
