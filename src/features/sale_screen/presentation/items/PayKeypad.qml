// The payment keypad: keys the amount handed over into the payment.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

PosCard {
    id: card

    required property PayKeysPanel panel

    padding: 8

    Column {
        anchors.fill: parent
        spacing: 8
        PosKeypad {
            width: parent.width
            height: parent.height - clearKey.height - 8
            expand: true
            doubleZero: true
            keyAction: key => card.panel.key(key)
            backspaceAction: () => card.panel.backspace()
        }
        PosButton {
            id: clearKey
            objectName: "pay-keypad-clear"
            width: parent.width
            height: 56
            kind: "outline"
            label: "Clear"
            action: () => card.panel.clear()
        }
    }
}
