// The words of a top-row key: one line when it fits, else split at the last
// space into two lines; each line centred, with an ellipsis if still too wide.
import QtQuick
import Vantrel

Column {
    id: topWords

    required property var style
    property string label
    property real size: 19
    property int weight: 700
    property color color: "#0F1B2E"
    // The room the words have across; the column is given this width.
    readonly property var lines: Orvik.topWordLines(style, label, size, weight, width)

    Repeater {
        model: topWords.lines
        Text {
            required property string modelData
            width: topWords.width
            text: modelData
            textFormat: Text.PlainText
            font: Orvik.uiFont(topWords.style, topWords.size, topWords.weight)
            lineHeightMode: Text.FixedHeight
            lineHeight: PosText.linePixels(font, 1.1)
            color: topWords.color
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
}
