// A promotion slide's poster. This one paints only the slide's colour; the
// deal renderer draws the poster on it.
import QtQuick

Rectangle {
    property string template
    property var data
    property color background: "#0A0A0A"

    objectName: "template-preview"
    color: background
}
