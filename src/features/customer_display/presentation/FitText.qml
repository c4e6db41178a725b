// A text that shrinks, down to its smallest size, until it fits its width in
// at most its number of lines; whatever still does not fit ends in an ellipsis.
import QtQuick
import Vantrel
import Vantrel.CustomerDisplay

Text {
    id: fit

    // The style, with the size the text starts from.
    property posTextStyle style: PosText.body
    property int lines: 1
    property real smallest: 0
    readonly property real fittedSize: DealLayout.fitSize(fit.text, fit.style, fit.width, fit.lines, fit.smallest)

    font: fit.style.withSize(fit.fittedSize).font
    color: fit.style.color
    lineHeightMode: Text.FixedHeight
    lineHeight: PosText.linePixels(fit.font, fit.style.lineHeight)
    wrapMode: Text.Wrap
    maximumLineCount: fit.lines
    elide: Text.ElideRight
}
