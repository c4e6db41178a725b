// Stands in for a picture or video that cannot be shown: an icon, the
// slide's name and a note.
import QtQuick
import Vantrel

Rectangle {
    id: placeholder

    property string icon
    property string title
    property string note

    objectName: "slide-placeholder"
    color: "#2B2B28"

    Column {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 0

        PosIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: placeholder.icon
            size: 120
            color: Qt.rgba(1, 1, 1, 0.85)
        }
        Item {
            width: 1
            height: 16
        }
        Text {
            width: parent.width
            text: placeholder.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideMiddle
            font: PosText.mono("white", 26, 500).font
            color: "white"
        }
        Text {
            width: parent.width
            visible: text !== ""
            text: placeholder.note
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font: PosText.body.withSize(22).font
            color: Qt.rgba(1, 1, 1, 0.7)
        }
    }
}
