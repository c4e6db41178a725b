// One glyph of the till's icon font, by its name ("history", "receipt_long"),
// filled or outlined, in a square of the given size.
import QtQuick
import Vantrel

Item {
    id: icon

    property string name
    property bool outlined: false
    property real size: 24
    property color color: PosColor.ink

    implicitWidth: size
    implicitHeight: size
    visible: name !== ""

    Text {
        anchors.centerIn: parent
        text: icon.name
        textFormat: Text.PlainText
        color: icon.color
        font.family: icon.outlined ? PosText.outlinedIconFamily : PosText.iconFamily
        font.pixelSize: icon.size
        Accessible.ignored: true
    }
}
