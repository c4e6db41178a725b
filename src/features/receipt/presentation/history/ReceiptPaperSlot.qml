// Where a receipt's paper goes in the history dialogs: the printable lines. Until the paper view draws them as the printer does,
// the text lines stand here in the receipt face, one per row.
import QtQuick
import Vantrel

Item {
    id: slot

    objectName: "receipt-paper-slot"
    property var lines: []

    implicitWidth: 360
    implicitHeight: column.implicitHeight

    // The paper's columns, read from its longest normal line, and the sizes
    // that fit them: small text fits four thirds as many columns, large text
    // half as many. The receipt face is about 0.6 of its size wide; a little
    // is kept spare for the rounding of small sizes.
    readonly property int columns: widest("normal", 32)
    readonly property real normalSize: fit(columns)
    readonly property real smallSize: fit(widest("small", Math.ceil(columns * 4 / 3)))
    readonly property real largeSize: fit(widest("large", Math.floor(columns / 2)))

    function widest(size, least) {
        let most = least
        for (const line of lines) {
            if (line.kind === "text" && line.size === size) most = Math.max(most, line.text.length)
        }
        return most
    }
    function fit(count) { return Math.floor(width / count / 0.62 * 10) / 10 }

    Column {
        id: column
        width: slot.width

        Repeater {
            model: slot.lines

            Text {
                required property var modelData
                width: column.width
                visible: modelData.kind === "text"
                text: modelData.text
                textFormat: Text.PlainText
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                horizontalAlignment: modelData.align === "center" ? Text.AlignHCenter
                                     : modelData.align === "right" ? Text.AlignRight : Text.AlignLeft
                font: PosText.receipt(modelData.size === "large" ? slot.largeSize
                                      : modelData.size === "small" ? slot.smallSize : slot.normalSize,
                                      modelData.bold ? Font.Bold : Font.Normal).font
                color: PosColor.ink
            }
        }
    }
}
