// The words of a text slide on its colour: the closing date of a promotion,
// the headline and the body, placed and aligned as the shop chose.
import QtQuick
import Vantrel

Rectangle {
    id: words

    property var facts: ({})
    readonly property color ink: facts.ink ?? "white"
    readonly property int align: facts.centred ? Text.AlignHCenter : Text.AlignLeft

    color: facts.background ?? "#0A0A0A"

    Column {
        x: words.facts.margin ?? 72
        width: words.width - 2 * x
        y: words.facts.position === "top" ? x
           : words.facts.position === "middle" ? (words.height - height) / 2
           : words.height - height - x
        spacing: 0

        Text {
            objectName: "slide-until"
            width: parent.width
            visible: text !== ""
            text: words.facts.until ?? ""
            textFormat: Text.PlainText
            horizontalAlignment: words.align
            font: PosText.mono(words.ink, words.facts.untilSize ?? 22, 500).font
            color: words.ink
            opacity: 0.8
        }
        Text {
            objectName: "slide-headline"
            width: parent.width
            text: words.facts.headline ?? ""
            textFormat: Text.PlainText
            horizontalAlignment: words.align
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
            font: PosText.h1.withSize(words.facts.headlineSize ?? 76).font
            lineHeight: 1.05
            color: words.ink
        }
        Item {
            width: 1
            height: words.facts.gap ?? 12
            visible: body.text !== ""
        }
        Text {
            id: body
            objectName: "slide-body"
            width: parent.width
            visible: text !== ""
            text: words.facts.body ?? ""
            textFormat: Text.PlainText
            horizontalAlignment: words.align
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
            font: PosText.body.withSize(words.facts.bodySize ?? 32).font
            color: words.ink
            opacity: 0.9
        }
    }
}
