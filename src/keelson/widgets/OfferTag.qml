// The small coloured tag that names an offer on a basket line; on a dark
// (selected) line it is drawn as a white outline.
import QtQuick
import Vantrel

Rectangle {
    id: tag

    property bool onDark: false
    // Text size in logical pixels (10 to 18).
    property real size: 12
    property var kind: OfferKinds.promotion

    implicitWidth: words.implicitWidth + size
    implicitHeight: words.implicitHeight + 0.3 * size
    radius: 6
    color: onDark ? "transparent" : kind.background
    border.color: onDark ? "white" : kind.background
    border.width: 1.5

    Text {
        id: words
        anchors.centerIn: parent
        text: tag.kind.label
        textFormat: Text.PlainText
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        font: PosText.body.withSize(tag.size).withWeight(800).withLetterSpacing(0.8).font
        lineHeightMode: Text.FixedHeight
        lineHeight: PosText.linePixels(font, 1.1)
        color: tag.onDark ? "white" : tag.kind.text
    }
}
