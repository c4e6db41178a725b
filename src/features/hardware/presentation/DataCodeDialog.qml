// "Enter code": six boxes over a hidden field that takes the digits; a dot in
// each box typed so far, never the digit itself. The entry decides at the
// sixth digit.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Hardware

Item {
    id: root

    required property DataCodeEntry entry
    function open() { frame.open() }
    function close() { frame.close() }
    // Closed without the right code.
    signal dismissed()

    anchors.fill: parent

    // A refused code empties the field as well as the boxes.
    Connections {
        target: root.entry
        function onChanged() {
            if (hidden.text !== root.entry.text) hidden.text = root.entry.text
        }
    }

    PosDialogFrame {
        id: frame
        objectName: "data-code"
        title: "Enter code"
        maxWidth: 460
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onClosed: root.dismissed()

        Column {
            width: parent.width
            spacing: 0

            Item {
                width: parent.width
                height: 60

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 10
                    Repeater {
                        model: 6
                        Rectangle {
                            required property int index
                            objectName: "data-code-box-" + index
                            width: 52
                            height: 60
                            radius: 12
                            color: PosColor.surface
                            border.width: 2
                            border.color: root.entry.refused ? PosColor.alert
                                          : index === root.entry.text.length ? PosColor.ink : PosColor.line
                            Rectangle {
                                anchors.centerIn: parent
                                width: 12
                                height: 12
                                radius: 6
                                color: PosColor.ink
                                visible: index < root.entry.text.length
                            }
                        }
                    }
                }

                TextInput {
                    id: hidden
                    objectName: "data-code-field"
                    anchors.fill: parent
                    opacity: 0
                    cursorVisible: false
                    cursorDelegate: Item {}
                    selectByMouse: false
                    maximumLength: 6
                    validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
                    inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText
                    text: root.entry.text
                    onTextEdited: root.entry.type(text)
                    Component.onCompleted: forceActiveFocus()
                }
            }

            Item {
                width: parent.width
                height: 40
                Text {
                    objectName: "data-code-wrong"
                    anchors.centerIn: parent
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    visible: root.entry.warning !== ""
                    text: root.entry.warning
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: PosText.body.font
                    color: PosColor.alert
                }
            }
        }
    }
}
