// The words of a top-row key: one line when it fits, else split at the last
// space into two lines; each line centred, with an ellipsis if still too wide.
import QtQuick
import Vantrel

Column {
    id: top

    required property var style
    property string label
    property real size: 19
    property int weight: 700
    property color color: "#0F1B2E"
    // The room the words have across; the column is given this width.
    readonly property var lines: Orvik.topWordLines(style, label, size, weight, width)

    Repeater {
        model: top.lines
        Text {
            required property string modelData
            width: top.width
            text: modelData
            textFormat: Text.PlainText
            font: Orvik.uiFont(top.style, top.size, top.weight)
            lineHeight: 1.1
            color: top.color
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
}
