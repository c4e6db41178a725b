// The amount keypad: a count, money, a percentage or a weight keyed on the
// pad. The action button answers the value; "Close" answers none. A tap
// outside does not close it.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.SaleScreen

Item {
    id: root

    required property AmountDialogController controller
    function open() { frame.open() }

    anchors.fill: parent

    PosDialogFrame {
        id: frame
        objectName: "amount-dialog"
        title: root.controller.title
        subtitle: root.controller.subtitle
        maxWidth: 440
        closePolicy: Popup.NoAutoClose
        closeLabel: "Close"
        closeKey: "amount-close"
        action: confirmButton
        onClosed: root.controller.closed()

        Column {
            width: parent.width
            spacing: 12

            Rectangle {
                width: parent.width
                height: 72
                radius: 12
                color: PosColor.sunken

                Text {
                    objectName: "amount-shown"
                    anchors.fill: parent
                    anchors.margins: 16
                    horizontalAlignment: Text.AlignRight
                    verticalAlignment: Text.AlignVCenter
                    text: root.controller.shown
                    textFormat: Text.PlainText
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 12
                    font: PosText.h2.withSize(34).font
                    color: PosColor.ink
                }
            }

            Text {
                objectName: "amount-problem"
                width: parent.width
                visible: text.length > 0
                text: root.controller.problem
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: PosText.body.font
                color: PosColor.bad
            }

            PosKeypad {
                objectName: "amount-keypad"
                width: parent.width
                money: root.controller.money
                decimal: root.controller.decimal
                doubleZero: root.controller.money
                keyHeight: 64
                keyAction: digits => root.controller.key(digits)
                backspaceAction: () => root.controller.backspace()
                clearAction: root.controller.clearKey ? (() => root.controller.clear()) : null
            }
        }
    }

    Component {
        id: confirmButton

        PosButton {
            objectName: "amount-confirm"
            kind: "primary"
            height: 72
            label: root.controller.actionLabel
            action: root.controller.valid ? (() => { if (root.controller.confirm()) frame.close() }) : null
        }
    }
}
