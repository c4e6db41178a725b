// The product box: the scanner types into it, staff type words, prices and
// codes into it. Every key goes to the controller first, which takes a
// scanner's burst whole; what is left is ordinary typing.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.SaleScreen

Rectangle {
    id: box

    required property SaleScreenController controller
    readonly property alias field: field

    color: PosColor.white

    TextField {
        id: field
        objectName: "search-field"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        height: 44
        focus: true
        leftPadding: 40
        rightPadding: clear.visible ? 44 : 12
        topPadding: 10
        bottomPadding: 10
        text: box.controller.searchText
        placeholderText: "Scan or search"
        placeholderTextColor: PosColor.muted
        color: PosColor.ink
        font.family: PosText.body.family
        font.pixelSize: 16
        selectByMouse: true

        background: Rectangle {
            radius: 10
            color: PosColor.surfaceSoft
            border.width: field.activeFocus ? 2 : 1
            border.color: field.activeFocus ? PosColor.ink : PosColor.line
        }

        Keys.onPressed: function (event) {
            const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
            if (event.isAutoRepeat) return
            event.accepted = box.controller.keyDown(event.text, enter)
        }
        onTextEdited: box.controller.textEdited(text)
        // Focus lost to a key or an empty spot comes back; the screen leaves
        // it where another text field took it.
        onActiveFocusChanged: if (!activeFocus) box.controller.refocus()
        onAccepted: box.controller.submitSearch()
        onTextChanged: if (cursorPosition < text.length && !activeFocus) cursorPosition = text.length

        PosIcon {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            name: "search"
            size: 22
            color: PosColor.muted
        }

        MouseArea {
            id: clear
            objectName: "search-clear"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 44
            visible: box.controller.query !== ""
            onClicked: box.controller.clearSearch()

            PosIcon {
                anchors.centerIn: parent
                name: "close"
                size: 20
                color: PosColor.inkSoft
            }
        }
    }
}
