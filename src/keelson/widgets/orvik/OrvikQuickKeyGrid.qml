// The quick keys of a quick-key page: in a tall area up to 21 keys stand at
// fixed places filling from the bottom up; otherwise rows of three that
// scroll when they need more rows than fit. An absent entry leaves its slot
// empty; while `locked` the keys do nothing.
import QtQuick
import Vantrel

Flickable {
    id: grid

    required property var style
    // Entries {colours, key, label, action}, or null for an empty slot.
    property var keys: []
    property bool locked: false

    readonly property var layout: Orvik.quickKeyGrid(keys.length, width, height)

    contentWidth: width
    contentHeight: layout.contentHeight
    interactive: layout.scrolls
    clip: layout.scrolls
    boundsBehavior: Flickable.StopAtBounds

    Repeater {
        model: grid.keys.length
        Item {
            id: slot
            required property int index
            readonly property var entry: grid.keys[index]
            readonly property var place: grid.layout.places[index]
            x: place.x
            y: place.y
            width: place.width
            height: place.height

            OrvikKey {
                id: key
                visible: slot.entry !== null && slot.entry !== undefined
                anchors.fill: parent
                objectName: visible ? slot.entry.key : ""
                style: grid.style
                kind: "dept"
                colours: visible ? slot.entry.colours : undefined
                lit: true
                pressOnDown: false
                action: visible && !grid.locked && typeof slot.entry.action === "function" ? slot.entry.action : null
                Accessible.name: visible ? slot.entry.label : ""

                readonly property string words: visible ? String(slot.entry.label).toUpperCase() : ""
                readonly property real room: width - 2 * 6 - 2 * 4
                readonly property var fit: Orvik.quickKeyWords(key.style, key.words, key.room, height - 2 * 10)

                Text {
                    objectName: "quick-key-words"
                    anchors.fill: parent
                    anchors.margins: 10
                    text: key.words
                    textFormat: Text.PlainText
                    font: Orvik.uiFont(key.style, key.fit.size)
                    lineHeightMode: Text.FixedHeight
                    lineHeight: PosText.linePixels(font, 1.1)
                    color: key.visible && slot.entry.colours !== undefined && slot.entry.colours !== null
                           ? slot.entry.colours.ink : "#0F1B2E"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.WordWrap
                    maximumLineCount: key.fit.lines
                    // A word too long for the key even at the smallest size
                    // chosen, or lines too many for it, shrink further rather
                    // than lose their end.
                    fontSizeMode: Text.Fit
                    minimumPixelSize: 9
                    elide: Text.ElideRight
                }
            }
        }
    }
}
