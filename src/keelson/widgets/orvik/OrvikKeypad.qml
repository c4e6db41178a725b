// The orvik sale screen's number pad: five rows of three keys sharing the
// pad's room inside the margin all its key grids keep, each acting as the finger goes down and reporting its id
// ("0".."9", "00", ".", "back", "clear", "times") to `keyAction`.
import QtQuick
import Vantrel

Item {
    id: pad

    required property var style
    // Called with the id of the key pressed; null leaves every key inert.
    property var keyAction: null

    readonly property var rows: Orvik.keypadRows(style)
    readonly property var places: Orvik.keypadPlaces(width, height)

    Repeater {
        model: 15
        OrvikKey {
            id: key
            required property int index
            readonly property var entry: pad.rows[Math.floor(index / 3)][index % 3]
            objectName: "pad-" + entry.id
            x: pad.places[index].x
            y: pad.places[index].y
            width: pad.places[index].width
            height: pad.places[index].height
            style: pad.style
            kind: entry.kind
            lit: true
            pressOnDown: true
            action: typeof pad.keyAction === "function" ? () => pad.keyAction(entry.id) : null
            Accessible.name: entry.face !== "" ? entry.face : "Delete"

            OrvikWords {
                anchors.fill: parent
                anchors.margins: 4
                visible: key.entry.face !== ""
                text: key.entry.face
                font: Orvik.bigFont(key.style, key.height / 2)
                color: key.ink
                shadowed: key.wordsShadowed
                shadowColour: key.wordsShadowColour
            }

            PosIcon {
                anchors.centerIn: parent
                visible: key.entry.face === ""
                name: "backspace"
                outlined: true
                size: key.height * 0.4
                color: key.ink
            }
        }
    }
}
