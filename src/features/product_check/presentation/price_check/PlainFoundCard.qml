// A product the shop lacks, as another catalogue knows it: its found name
// and price, with "Add product" to add it to the shop.
import QtQuick
import Vantrel
import Vantrel.ProductCheck

Column {
    id: root

    required property PlainFoundCard card
    required property QtObject check

    spacing: 14

    Text {
        objectName: "pc-online-source"
        text: root.card.source
        textFormat: Text.PlainText
        font: PosText.body.withSize(16).withWeight(600).font
        color: PosColor.muted
    }

    Text {
        objectName: "pc-online-name"
        width: parent.width
        text: root.card.name
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font: PosText.body.withSize(28).withWeight(700).font
        color: PosColor.ink
    }

    Text {
        objectName: "pc-online-price"
        text: root.card.price
        textFormat: Text.PlainText
        font: PosText.total.withSize(32).withWeight(700).font
        color: PosColor.ink
    }

    Item {
        width: parent.width
        height: 60

        PosButton {
            objectName: "dialog-close"
            anchors.left: parent.left
            width: 162
            height: 60
            kind: "outline"
            fontSize: 20
            label: "Close"
            action: () => root.card.close()
        }

        PosButton {
            objectName: "price-check-add-product"
            anchors.right: parent.right
            width: 280
            height: 60
            kind: "success"
            fontSize: 20
            label: "Add product"
            action: root.check.adding ? null : () => root.card.add()
        }
    }
}
