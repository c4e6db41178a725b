// Stands in for a screen that is not built yet, naming it.
import QtQuick
import Vantrel

Rectangle {
    id: placeholder
    objectName: "screen-placeholder"
    property string title
    property string path
    color: PosColor.canvas

    Text {
        objectName: "screen-placeholder-title"
        anchors.centerIn: parent
        text: placeholder.title
        textFormat: Text.PlainText
        font.pixelSize: 32
        color: PosColor.ink
    }
}
