// The bar that warns that a product's per-transaction limit is reached.
import QtQuick
import Vantrel

Rectangle {
    id: bar

    objectName: "limit-bar"
    property string productName
    property int limit: 1
    property real size: 16

    implicitWidth: 480
    implicitHeight: Math.max(tag.height, words.implicitHeight) + 1.2 * size
    color: "#FDF3DC"

    Rectangle {
        width: 6
        height: parent.height
        color: "#D9960F"
    }

    OfferTag {
        id: tag
        x: 6 + 14
        anchors.verticalCenter: parent.verticalCenter
        size: bar.size * 0.8
        kind: OfferKinds.purchaseLimit
    }

    Text {
        id: words
        objectName: "limit-bar-text"
        anchors.left: tag.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        text: OfferKinds.limitText(bar.productName, bar.limit)
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        maximumLineCount: 2
        font: PosText.body.withSize(bar.size * 1.1).withWeight(800).font
        color: "#3B2400"
    }
}
