// A small capital label above a value.
import QtQuick
import Vantrel

Item {
    id: label

    property string text

    implicitWidth: words.implicitWidth
    implicitHeight: words.implicitHeight

    Text {
        id: words
        width: label.width
        text: label.text.toUpperCase()
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: PosText.label.font
        lineHeightMode: Text.FixedHeight
        lineHeight: PosText.linePixels(font, PosText.label.lineHeight)
        color: PosText.label.color
    }
}
