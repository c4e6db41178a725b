// Words on an orvik key: centred, at most `maxLines` lines, and scaled down
// as a whole (never up) until they fit the box they are given.
import QtQuick
import Vantrel

Item {
    id: words

    property string text
    property font font
    property color color: "#0F1B2E"
    property int maxLines: 1
    property real lineHeight: 1.0
    // The classic look's coloured keys set a soft shadow under their words.
    property bool shadowed: false
    property color shadowColour: "transparent"
    property real shadowDx: 2
    property real shadowDy: 2

    readonly property real fit: Math.min(1, label.implicitWidth > 0 ? width / label.implicitWidth : 1,
                                         label.implicitHeight > 0 ? height / label.implicitHeight : 1)

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Text {
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: words.shadowDx * words.fit
        anchors.verticalCenterOffset: words.shadowDy * words.fit
        visible: words.shadowed
        text: label.text
        textFormat: Text.PlainText
        font: label.font
        color: words.shadowColour
        opacity: 0.6
        horizontalAlignment: Text.AlignHCenter
        maximumLineCount: label.maximumLineCount
        lineHeightMode: Text.FixedHeight
        lineHeight: label.lineHeight
        scale: words.fit
    }

    Text {
        id: label
        anchors.centerIn: parent
        text: words.text
        textFormat: Text.PlainText
        font: words.font
        color: words.color
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.NoWrap
        maximumLineCount: words.maxLines
        lineHeightMode: Text.FixedHeight
        lineHeight: PosText.linePixels(font, words.lineHeight)
        scale: words.fit
    }
}
