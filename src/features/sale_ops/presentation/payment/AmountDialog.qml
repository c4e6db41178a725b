// One amount keyed on the touch screen: a count, money, a percentage or a
// weight. The main button answers it once it is within range.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.SaleOps

Item {
    id: root

    required property AmountEntry controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    PosDialogFrame {
        id: frame
        title: root.controller.title
        subtitle: root.controller.subtitle
        maxWidth: 380
        closePolicy: Popup.NoAutoClose
        closeWidth: 120
        closeAction: () => root.controller.dismiss()
        action: confirmButton

        Column {
            objectName: "amount-dialog"
            readonly property AmountEntry entry: root.controller
            width: parent.width
            spacing: 12

            Text {
                objectName: "amount-display"
                width: parent.width
                horizontalAlignment: Text.AlignRight
                text: root.controller.display
                textFormat: Text.PlainText
                font: PosText.mono(PosColor.ink, 40, 700).font
                color: PosColor.ink
            }

            PosNote {
                objectName: "amount-warning"
                visible: root.controller.warning !== ""
                width: parent.width
                text: root.controller.warning
            }

            PosKeypad {
                width: parent.width
                money: root.controller.money
                doubleZero: root.controller.money
                decimal: root.controller.decimal
                keyHeight: 64
                keyAction: key => root.controller.key(key)
                backspaceAction: () => root.controller.backspace()
                clearAction: root.controller.clearKey ? () => root.controller.clear() : null
            }
        }
    }

    Component {
        id: confirmButton

        PosButton {
            objectName: "amount-confirm"
            height: 72
            kind: "primary"
            label: root.controller.confirmLabel
            action: root.controller.canConfirm ? () => root.controller.confirm() : null
        }
    }
}
