// One product on a grid or a single product key: its name, price, picture,
// badge and age mark, in the colours worked out for it. A tap anywhere on it
// reports `tapped`.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Rectangle {
    id: productTile

    // A tile map of ProductPages: id, name, price, hasPrice, badge, age,
    // image, icon, fill, border, ink, align, valign, bold.
    required property var tile
    property bool showPrice: true
    property bool listLook: false
    property bool colourLook: false
    signal tapped()

    readonly property bool wordsShown: productTile.tile.align !== "none"
    readonly property bool pictureShown: !listLook && !colourLook && height >= 120
    readonly property int across: productTile.tile.align === "right" ? Text.AlignRight
                                  : productTile.tile.align === "center" ? Text.AlignHCenter : Text.AlignLeft

    objectName: "product-" + productTile.tile.id
    radius: listLook ? 12 : 14
    color: productTile.tile.fill
    border.color: productTile.tile.border
    border.width: 1

    MouseArea {
        anchors.fill: parent
        onClicked: productTile.tapped()
    }

    // The list row: the name filling the row, the price beside it.
    Row {
        visible: productTile.listLook
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 10
        Text {
            width: parent.width - (priceInRow.visible ? priceInRow.width + 10 : 0)
            height: parent.height
            visible: productTile.wordsShown
            text: productTile.tile.name
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            maximumLineCount: 2
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: productTile.across
            font: PosText.h3.withSize(14.5).withWeight(productTile.tile.bold ? 700 : 500).font
            color: productTile.tile.ink
        }
        Text {
            id: priceInRow
            visible: productTile.showPrice
            height: parent.height
            text: productTile.tile.price
            textFormat: Text.PlainText
            verticalAlignment: Text.AlignVCenter
            font: PosText.total.withSize(15).withWeight(600).font
            color: productTile.tile.hasPrice ? productTile.tile.ink : PosColor.muted
        }
    }

    // The key: a picture area when there is room, the words below.
    Item {
        visible: !productTile.listLook
        anchors.fill: parent
        anchors.margins: 10

        Item {
            id: picture
            visible: productTile.pictureShown
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: words.top
            anchors.bottomMargin: 6
            PosIcon {
                anchors.centerIn: parent
                name: productTile.tile.icon
                outlined: true
                size: 40
                color: PosColor.disabled
            }
            Image {
                anchors.fill: parent
                visible: productTile.tile.image !== "" && status === Image.Ready
                source: productTile.pictureShown ? productTile.tile.image : ""
                fillMode: Image.PreserveAspectFit
                sourceSize.width: 320
                asynchronous: true
            }
        }
        Rectangle {
            objectName: "product-badge-" + productTile.tile.id
            visible: productTile.pictureShown && productTile.tile.badge !== ""
            anchors.top: parent.top
            anchors.right: parent.right
            radius: height / 2
            color: PosColor.ink
            width: badgeWords.implicitWidth + 14
            height: badgeWords.implicitHeight + 6
            Text {
                id: badgeWords
                anchors.centerIn: parent
                text: productTile.tile.badge
                textFormat: Text.PlainText
                font: PosText.caption.withWeight(700).font
                color: "white"
            }
        }
        Rectangle {
            objectName: "product-age-" + productTile.tile.id
            visible: productTile.pictureShown && productTile.tile.age !== ""
            anchors.top: parent.top
            anchors.left: parent.left
            radius: height / 2
            color: PosColor.bad
            width: ageWords.implicitWidth + 14
            height: ageWords.implicitHeight + 6
            Text {
                id: ageWords
                anchors.centerIn: parent
                text: productTile.tile.age
                textFormat: Text.PlainText
                font: PosText.caption.withWeight(700).font
                color: "white"
            }
        }

        Column {
            id: words
            width: parent.width
            spacing: 4
            y: productTile.pictureShown || productTile.tile.valign === "bottom" ? parent.height - height
               : productTile.tile.valign === "top" ? 0 : (parent.height - height) / 2
            Text {
                id: tileName
                readonly property var style: PosText.h3.withSize(14.5).withWeight(productTile.tile.bold ? 700 : 500)
                objectName: "product-name-" + productTile.tile.id
                width: parent.width
                visible: productTile.wordsShown
                text: productTile.tile.name
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                elide: Text.ElideRight
                // A long name takes a third line, and smaller type past that,
                // rather than lose the end of a word.
                maximumLineCount: 3
                horizontalAlignment: productTile.across
                font: tileName.style.withSize(PosText.wholeWordsSize(productTile.tile.name, tileName.style,
                                                                     tileName.width, 3, 11)).font
                color: productTile.tile.ink
            }
            Text {
                objectName: "product-price-" + productTile.tile.id
                width: parent.width
                visible: productTile.showPrice
                text: productTile.tile.price
                textFormat: Text.PlainText
                horizontalAlignment: productTile.across
                font: productTile.tile.hasPrice ? PosText.total.withSize(15).withWeight(600).font
                                         : PosText.muted.withWeight(600).font
                color: productTile.tile.hasPrice ? productTile.tile.ink : PosText.muted.color
            }
        }
    }
}
