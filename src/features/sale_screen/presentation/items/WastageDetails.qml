// In wastage mode the payment details show how many items are being wasted.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

PosCard {
    id: card

    required property PayKeysPanel panel

    Column {
        anchors.fill: parent
        spacing: 8
        Text {
            text: "Wastage"
            textFormat: Text.PlainText
            font: PosText.label.font
            color: PosText.label.color
        }
        Text {
            objectName: "wastage-count"
            width: parent.width
            text: card.panel.wastageText
            textFormat: Text.PlainText
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 16
            font: PosText.mono(PosColor.cautionEdge, 40, 700).font
            color: PosColor.cautionEdge
        }
    }
}
