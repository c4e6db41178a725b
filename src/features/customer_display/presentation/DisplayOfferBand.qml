// The nudge under the basket: the promotion's badge and product, what to add
// next in big words, and the deal.
import QtQuick
import Vantrel

Rectangle {
    id: band

    property var offer: ({})
    property var ink
    property bool dark: false

    objectName: "display-offer"
    implicitHeight: 140
    color: dark ? Qt.rgba(ink.green.r, ink.green.g, ink.green.b, 0.18) : "#E6F4EA"

    Rectangle {
        width: 8
        height: parent.height
        color: band.ink.green
    }

    Column {
        x: 20
        width: parent.width - 36
        anchors.verticalCenter: parent.verticalCenter

        Row {
            spacing: 12
            OfferTag {
                anchors.verticalCenter: parent.verticalCenter
                size: 18
                kind: band.offer.kind ?? OfferKinds.promotion
            }
            MiddleEllipsisText {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, band.width - 36 - x)
                text: band.offer.product ?? ""
                font: PosText.body.withSize(22).withWeight(600).font
                color: band.ink.ink
            }
        }
        Item {
            width: 1
            height: 4
        }
        Text {
            objectName: "display-offer-step"
            width: parent.width
            text: band.offer.step ?? ""
            textFormat: Text.PlainText
            maximumLineCount: 1
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 12
            font: PosText.h1.withSize(40).font
            lineHeight: 1.15
            color: band.dark ? band.ink.ink : "#0B3D1C"
        }
        Text {
            width: parent.width
            text: band.offer.deal ?? ""
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font: PosText.body.withSize(22).font
            color: band.dark ? band.ink.muted : band.ink.green
        }
    }
}
