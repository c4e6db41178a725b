// One segment of the status line: its words on one line; a grey box of its
// own in the classic look, else a thin line on its left (but for the first).
import QtQuick
import Vantrel

Rectangle {
    id: segment

    required property var style
    property string text
    property color colour: "#2B3644"
    property bool first: false

    implicitWidth: words.implicitWidth + 24
    color: style.classic ? "#E9EBED" : "transparent"
    border.width: style.classic ? 1 : 0
    border.color: "#B9BFC5"

    Rectangle {
        visible: !segment.style.classic && !segment.first
        width: 1
        height: parent.height
        color: "#DBE4EC"
    }

    Text {
        id: words
        objectName: "status-words"
        anchors.verticalCenter: parent.verticalCenter
        x: 12
        width: parent.width - 24
        text: segment.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font: Orvik.uiFont(segment.style, 15, 600)
        color: segment.colour
    }

    default property alias content: holder.data
    Item {
        id: holder
        anchors.fill: parent
    }
}
