// The card that holds the sale's lines: the wastage strip when recording
// wastage, the column headings, the lines themselves (this item's children,
// filling the room that is left) and the footer under them.
import QtQuick
import Vantrel

Item {
    id: card

    required property var style
    property Component wastageStrip: null
    property Component footer: null
    default property alias lines: body.data

    readonly property var box: Orvik.card(style)
    readonly property var columns: Orvik.cellColumns(width)
    readonly property var headings: Orvik.headings(style)

    OrvikBoxItem {
        x: -margin
        y: -margin
        width: card.width + 2 * margin
        height: card.height + 2 * margin
        box: card.box
    }

    Column {
        id: column
        x: card.box.borderWidth
        y: card.box.borderWidth
        width: card.width - 2 * card.box.borderWidth
        height: card.height - 2 * card.box.borderWidth

        // A Loader keeps the height of the item it last held: each takes no
        // room once its item is gone.
        Loader {
            id: strip
            width: parent.width
            height: item ? item.implicitHeight : 0
            active: card.wastageStrip !== null
            sourceComponent: card.wastageStrip
        }

        // The heading row; its background follows the card's rounded top
        // corners when no strip stands above it.
        Item {
            id: heading
            objectName: "orvik-lines-heading"
            width: parent.width
            height: 40
            clip: true

            Rectangle {
                width: parent.width
                height: 40 + radius
                radius: strip.active ? 0 : Math.max(0, card.box.radius - card.box.borderWidth)
                gradient: card.style.classic ? classicHeading : null
                color: card.style.modern ? "#F4F3F0" : "#EEF4FB"
            }
            Gradient {
                id: classicHeading
                GradientStop { position: 0; color: "#3D78D8" }
                GradientStop { position: 1; color: "#1C4FB0" }
            }

            Repeater {
                model: 4
                Text {
                    required property int index
                    // Headings arrive as quantity, name, price, total.
                    readonly property string place: ["quantity", "name", "price", "total"][index]
                    x: card.columns[place + "X"]
                    width: place === "name" ? card.columns.nameWidth : card.columns[place + "Width"]
                    height: 40
                    text: card.headings[index]
                    textFormat: Text.PlainText
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: place === "name" ? Text.AlignLeft
                                         : place === "quantity" ? Text.AlignHCenter : Text.AlignRight
                    font: card.style.classic ? Orvik.uiFont(card.style, 17) : Orvik.uiFont(card.style, 13, 700, 1.1)
                    color: card.style.classic ? "white" : "#4A5B70"
                }
            }
        }

        Item {
            id: body
            objectName: "orvik-lines-body"
            width: parent.width
            height: column.height - strip.height - heading.height - foot.height
            clip: true
        }

        Loader {
            id: foot
            width: parent.width
            height: item ? item.implicitHeight : 0
            active: card.footer !== null
            sourceComponent: card.footer
        }
    }
}
