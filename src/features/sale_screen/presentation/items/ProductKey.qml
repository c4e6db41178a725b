// A single product key of the layout; empty while its product is unknown or
// not sold here.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Item {
    id: productKey

    required property ProductPages pages
    required property string itemId

    readonly property var tile: pages.productKey(itemId, pages.revision)

    ProductTile {
        anchors.fill: parent
        visible: productKey.tile.id !== undefined
        tile: productKey.tile.id !== undefined ? productKey.tile : ({ id: "", name: "", price: "", hasPrice: false, badge: "", age: "",
                                                       image: "", icon: "", fill: "white", border: "white",
                                                       ink: "black", align: "none", valign: "middle", bold: false })
        showPrice: true
        colourLook: productKey.pages.colourLook
        onTapped: productKey.pages.chooseProduct(tile.id)
    }
}
