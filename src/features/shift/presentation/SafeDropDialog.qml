// The safe drop of a counted drawer: the can number, what was counted, what
// stays in the till and what goes to the safe, with the keypad on the right.
// Only "Confirm safe drop" closes it.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Shift

Item {
    id: root

    required property SafeDropController controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
        function onCanFocus(focused) {
            if (focused) {
                canField.forceActiveFocus()
                canField.cursorPosition = canField.text.length
            } else {
                canField.focus = false
            }
        }
    }

    component Figure: Rectangle {
        id: figure
        property string label
        property string amount
        width: parent.width
        height: 72
        radius: 10
        color: PosColor.sunken

        Text {
            anchors.left: parent.left
            anchors.leftMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            text: figure.label
            textFormat: Text.PlainText
            font: PosText.body.withSize(17).withWeight(600).font
            color: PosColor.inkSoft
        }
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            objectName: figure.objectName + "-value"
            text: figure.amount
            textFormat: Text.PlainText
            font: PosText.mono(PosColor.ink, 30, 700).font
            color: PosColor.ink
        }
    }

    PosDialogFrame {
        id: frame
        objectName: "safe-drop"
        title: "Safe drop"
        titleSize: 34
        maxWidth: 1000
        closePolicy: Popup.NoAutoClose
        showClose: false
        action: mainButton
        onOpened: if (root.controller.padOnCan) canField.forceActiveFocus()

        Row {
            width: parent.width
            spacing: 24

            Column {
                id: left
                width: parent.width - pad.width - parent.spacing
                spacing: 12

                SafeDropBox {
                    objectName: "safe-drop-can-box"
                    width: left.width
                    label: "Can number"
                    marked: root.controller.padOnCan
                    tapAction: () => canField.forceActiveFocus()

                    TextInput {
                        id: canField
                        objectName: "safe-drop-can"
                        anchors.fill: parent
                        anchors.leftMargin: 18
                        anchors.rightMargin: 18
                        verticalAlignment: TextInput.AlignVCenter
                        text: root.controller.can
                        maximumLength: 60
                        validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                        inputMethodHints: Qt.ImhDigitsOnly
                        font: PosText.mono(PosColor.ink, 28, 700).font
                        color: PosColor.ink
                        onTextEdited: root.controller.setCan(text)
                        onActiveFocusChanged: if (activeFocus) root.controller.padToCan()
                        Keys.onReturnPressed: root.controller.main()
                        Keys.onEnterPressed: root.controller.main()
                    }
                }

                Text {
                    text: "Amount"
                    textFormat: Text.PlainText
                    font: PosText.body.withSize(22).withWeight(700).font
                    color: PosColor.inkSoft
                }

                Figure {
                    objectName: "safe-drop-counted"
                    width: left.width
                    label: "Counted in till"
                    amount: root.controller.countedText
                }

                SafeDropBox {
                    objectName: "safe-drop-stays"
                    width: left.width
                    marked: !root.controller.padOnCan
                    error: root.controller.staysTooMuch
                    tapAction: () => root.controller.padToStays()

                    Text {
                        anchors.left: parent.left
                        anchors.leftMargin: 18
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Stays in till"
                        textFormat: Text.PlainText
                        font: PosText.body.withSize(17).withWeight(600).font
                        color: PosColor.inkSoft
                    }
                    Text {
                        objectName: "safe-drop-stays-value"
                        anchors.right: parent.right
                        anchors.rightMargin: 18
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.controller.staysText
                        textFormat: Text.PlainText
                        font: PosText.mono(PosColor.ink, 30, 700).font
                        color: root.controller.staysTooMuch ? PosColor.bad : PosColor.ink
                    }
                }

                Figure {
                    objectName: "safe-drop-amount"
                    width: left.width
                    label: "Safe drop"
                    amount: root.controller.dropText
                }

                PosNote {
                    objectName: "safe-drop-failure"
                    visible: root.controller.failureNote !== ""
                    width: left.width
                    failure: true
                    text: root.controller.failureNote
                }
            }

            PosKeypad {
                id: pad
                objectName: "safe-drop-keypad"
                width: 380
                keyHeight: 84
                keyAction: digits => root.controller.key(digits)
                backspaceAction: () => root.controller.key("del")
                clearAction: () => root.controller.key("clear")
            }
        }
    }

    Component {
        id: mainButton

        Item {
            implicitHeight: 72

            PosButton {
                objectName: root.controller.mainKey
                anchors.right: parent.right
                width: Math.min(380, parent.width)
                height: 72
                kind: "primary"
                label: root.controller.mainLabel
                action: root.controller.mainEnabled ? () => root.controller.main() : null
            }
        }
    }
}
