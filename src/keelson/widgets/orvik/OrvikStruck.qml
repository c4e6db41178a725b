// The strike line drawn through a voided line's text, in its own colour and
// 2.5 times as thick as the face's own strike stroke.
import QtQuick

Rectangle {
    id: strike

    // The text to strike through.
    required property Text target

    FontMetrics {
        id: metrics
        font: strike.target.font
    }

    x: strike.target.x + (strike.target.horizontalAlignment === Text.AlignRight
                          ? strike.target.width - strike.target.contentWidth : 0)
    y: strike.target.y + strike.target.baselineOffset - metrics.strikeOutPosition - height / 2
    width: Math.min(strike.target.contentWidth, strike.target.width)
    height: Math.max(1, metrics.lineWidth) * 2.5
}
