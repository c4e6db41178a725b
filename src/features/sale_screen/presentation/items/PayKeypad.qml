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
            // Four rows of keys share what the Clear key leaves.
            keyHeight: Math.max(36, (parent.height - clearKey.height - 8) / 4 - 8)
            doubleZero: true
            keyAction: key => card.panel.key(key)
            backspaceAction: () => card.panel.backspace()
        }
        PosButton {
            id: clearKey
            objectName: "pay-keypad-clear"
            width: parent.width
            height: 48
            kind: "outline"
            label: "Clear"
            action: () => card.panel.clear()
        }
    }
}
