// A one-line text shortened in the middle to fit its width, keeping its
// beginning and end; the whole text shows as a tooltip when it was cut.
import QtQuick
import Vantrel

Item {
    id: ellipsis

    property string text
    property font font: PosText.body.font
    property color color: PosText.body.color

    readonly property string shown: MiddleEllipsis.fit(text, font, width > 0 ? width : -1)
    readonly property bool cut: shown !== text

    // As wide as the whole text unless its place is narrower.
    implicitWidth: full.advanceWidth
    implicitHeight: whole.implicitHeight
    clip: true

    TextMetrics {
        id: full
        text: ellipsis.text
        font: ellipsis.font
    }

    Text {
        id: whole
        objectName: "middle-ellipsis-text"
        text: ellipsis.shown
        textFormat: Text.PlainText
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        font: ellipsis.font
        color: ellipsis.color
    }

    HoverHandler {
        id: hover
        enabled: ellipsis.cut
    }

    PosToolTip {
        objectName: "middle-ellipsis-tip"
        visible: ellipsis.cut && hover.hovered
        delay: 400
        text: ellipsis.text
    }
}
