// A cash-note key: the note's amount (whole pounds without pence) or its own
// label, on a note-coloured key that acts on a completed tap.
import QtQuick
import Vantrel

OrvikKey {
    id: key

    property real amountPence: 0
    // Words that replace the amount, or undefined.
    property var label: undefined

    kind: "note"
    lit: true
    pressOnDown: false
    Accessible.name: words.text

    OrvikWords {
        id: words
        anchors.fill: parent
        anchors.margins: 4
        text: Orvik.noteWords(key.amountPence, key.label)
        font: Orvik.bigFont(key.style, key.height * 0.45)
        color: key.ink
        shadowed: key.wordsShadowed
        shadowColour: key.wordsShadowColour
    }
}
