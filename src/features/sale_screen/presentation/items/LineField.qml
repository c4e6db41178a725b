// A large value box of a line editor, outlined in the focus colour while keyed
// digits go to it. Without an action it only shows its value.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Rectangle {
    id: field

    property string text
    property bool active: false
    property var action: null

    radius: 12
    color: "white"
    border.width: 2
    border.color: active ? PosColor.info : PosColor.greyBorder

    Text {
        anchors.fill: parent
        anchors.margins: 8
        text: field.text
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        font: PosText.total.withSize(field.height > 56 ? 36 : 22).withWeight(700).font
        color: PosColor.ink
    }
    MouseArea {
        anchors.fill: parent
        enabled: typeof field.action === "function"
        onClicked: field.action()
    }
}
