// "Edit product" in a line editor's title row.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Rectangle {
    id: button

    property var action: null

    width: words.implicitWidth + 32
    height: 48
    radius: 12
    color: "white"
    border.width: 2
    border.color: PosColor.info

    Text {
        id: words
        anchors.centerIn: parent
        text: "Edit product"
        textFormat: Text.PlainText
        font: PosText.body.withSize(18).withWeight(600).font
        color: PosColor.info
    }
    MouseArea {
        anchors.fill: parent
        onClicked: if (typeof button.action === "function") button.action()
    }
}
