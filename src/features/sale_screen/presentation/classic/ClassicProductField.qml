// The product box of the orvik search row: the same box as the standard look's
// (the scanner's keys, typing, Enter), framed in the orvik way with no hint,
// icon or clear button.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

OrvikFieldBackground {
    id: frame

    required property SaleScreenController controller

    focused: field.activeFocus

    TextInput {
        id: field
        objectName: "search-field"
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        verticalAlignment: TextInput.AlignVCenter
        focus: true
        clip: true
        text: frame.controller.searchText
        font: Orvik.uiFont(frame.style, 22, 600)
        color: "#0F1B2E"
        inputMethodHints: Qt.ImhMultiLine
        EnterKey.type: Qt.EnterKeyDone
        selectByMouse: true

        Component.onCompleted: forceActiveFocus()
        Keys.onPressed: function (event) {
            const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
            if (event.isAutoRepeat) return
            event.accepted = frame.controller.keyDown(event.text, enter)
        }
        onTextEdited: frame.controller.textEdited(text)
        onAccepted: frame.controller.submitSearch()
        onActiveFocusChanged: if (!activeFocus) frame.controller.refocus()
    }
}
