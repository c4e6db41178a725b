// Our product as the product check found it: its name and price, its
// barcode and PLU, the sale line's note and the code it was found by.
import QtQuick
import Vantrel
import Vantrel.ProductCheck

Column {
    id: root

    required property PlainProductCard card
    required property QtObject check

    spacing: 14

    Text {
        objectName: "pc-name"
        width: parent.width
        text: root.card.name
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font: PosText.body.withSize(28).withWeight(700).font
        color: PosColor.ink
    }

    Text {
        objectName: "pc-price"
        text: root.card.price
        textFormat: Text.PlainText
        font: PosText.total.withSize(40).withWeight(700).font
        color: PosColor.ink
    }

    PosNote {
        objectName: "pc-sale-note"
        visible: text !== ""
        width: parent.width
        text: root.card.saleNote
    }

    Repeater {
        model: [
            { key: "pc-barcode", label: "Barcode", value: root.card.barcode },
            { key: "pc-plu", label: "PLU", value: root.card.plu },
            { key: "pc-shown-code", label: "Scanned code", value: root.card.shownCode }
        ]

        Row {
            required property var modelData
            visible: modelData.value !== ""
            spacing: 12

            Text {
                width: 160
                text: parent.modelData.label
                textFormat: Text.PlainText
                font: PosText.body.withSize(18).font
                color: PosColor.muted
            }

            Text {
                objectName: parent.modelData.key
                text: parent.modelData.value
                textFormat: Text.PlainText
                font: PosText.total.withSize(18).withWeight(600).font
                color: PosColor.ink
            }
        }
    }

    Text {
        objectName: "pc-last-changed"
        visible: text !== ""
        text: root.card.lastChanged
        textFormat: Text.PlainText
        font: PosText.body.withSize(15).font
        color: PosColor.muted
    }

    PosButton {
        objectName: "dialog-close"
        width: parent.width
        height: 52
        kind: "outline"
        label: "Close"
        action: () => root.card.close()
    }
}
