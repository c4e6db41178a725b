// A single product key of an orvik layout: the product's words in capitals on
// the key colours its department and button colour give; nothing at all
// while the product may not be sold from a key.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Item {
    id: holder

    required property var style
    required property OrvikCounter counter
    required property ProductPages pages
    required property string itemId
    property string tint: ""

    readonly property var tile: pages ? pages.productKey(itemId, pages.revision) : ({})
    readonly property bool shown: tile.id !== undefined
    readonly property var look: shown ? Orvik.productLook({ id: itemId, tint: tint !== "" ? tint : undefined },
                                                          tile.departmentColour, tile.buttonTint) : ({})

    OrvikKey {
        id: key
        visible: holder.shown
        anchors.fill: parent
        style: holder.style
        kind: holder.shown ? holder.look.kind : "dept"
        colours: holder.shown ? holder.look.colours : undefined
        pressOnDown: false
        action: holder.shown ? () => holder.counter.sellProduct(holder.tile.id) : null
        Accessible.name: holder.shown ? holder.tile.name : ""

        OrvikWords {
            anchors.fill: parent
            anchors.margins: 6
            text: holder.shown ? String(holder.tile.name).toUpperCase() : ""
            font: Orvik.uiFont(holder.style, 28)
            lineHeight: 1.1
            maxLines: 2
            color: holder.shown && holder.look.colours !== undefined && holder.look.colours !== null
                   ? holder.look.colours.ink : "#0F1B2E"
        }
    }
}
