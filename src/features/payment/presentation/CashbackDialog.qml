// How much cash back the customer wants on a card payment: keyed on the pad
// or the keyboard, or one of the quick amounts up to the till's most.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Payment

Item {
    id: root

    required property CashbackQuestion controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    PosDialogFrame {
        id: frame
        title: "Cashback"
        maxWidth: 720
        closePolicy: Popup.NoAutoClose
        closeAction: () => root.controller.dismiss()
        action: addButton
        onOpened: amountBox.forceActiveFocus()

        Column {
            objectName: "cashback-dialog"
            width: parent.width
            spacing: 12

            Rectangle {
                id: amountBox
                objectName: "cashback-amount"
                width: parent.width
                height: 72
                radius: 12
                color: PosColor.sunken
                border.color: activeFocus ? PosColor.info : PosColor.line
                border.width: activeFocus ? 2 : 1
                focus: true

                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                        root.controller.add()
                    } else if (event.key === Qt.Key_Backspace) {
                        root.controller.key("del")
                    } else if (event.text.length === 1 && event.text >= "0" && event.text <= "9") {
                        root.controller.key(event.text)
                    } else {
                        return
                    }
                    event.accepted = true
                }

                Text {
                    anchors.right: parent.right
                    anchors.rightMargin: 18
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.controller.currency + root.controller.text
                    textFormat: Text.PlainText
                    font: PosText.mono(PosColor.ink, 30, 700).font
                    color: PosColor.ink
                }
            }

            PosNote {
                objectName: "cashback-over"
                visible: root.controller.overNote !== ""
                width: parent.width
                failure: true
                text: root.controller.overNote
            }

            Grid {
                id: quick
                visible: root.controller.quickAmounts.length > 0
                width: parent.width
                columns: 4
                rowSpacing: 12
                columnSpacing: 12

                Repeater {
                    model: root.controller.quickAmounts

                    CashNoteKey {
                        required property var modelData
                        objectName: "cashback-quick-" + modelData.pence
                        width: (quick.width - 3 * 12) / 4
                        height: 84
                        kind: "info"
                        fontSize: 26
                        amountPence: modelData.pence
                        label: modelData.label
                        action: () => {
                            root.controller.fill(modelData.pence)
                            amountBox.forceActiveFocus()
                        }
                    }
                }
            }

            PosKeypad {
                width: parent.width
                money: true
                doubleZero: true
                keyHeight: 60
                keyAction: digits => root.controller.key(digits)
                backspaceAction: () => root.controller.key("del")
            }

            PosButton {
                objectName: "cashback-remove"
                visible: root.controller.canRemove
                height: 56
                kind: "outline"
                label: "Remove cashback"
                action: () => root.controller.removeCashback()
            }
        }
    }

    Component {
        id: addButton

        PosButton {
            objectName: "cashback-add"
            height: 72
            kind: "primary"
            label: "Add cashback"
            action: root.controller.canAdd ? () => root.controller.add() : null
        }
    }
}
