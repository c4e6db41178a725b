// A tick box with its label; the whole row is the tap target.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Item {
    id: tick

    property string label
    property bool ticked: false
    property var action: null

    height: 48
    implicitWidth: box.width + 12 + words.implicitWidth
    Accessible.role: Accessible.CheckBox
    Accessible.name: label
    Accessible.checked: ticked

    Rectangle {
        id: box
        anchors.verticalCenter: parent.verticalCenter
        width: 28
        height: 28
        radius: 6
        color: tick.ticked ? PosColor.info : "white"
        border.width: tick.ticked ? 0 : 2
        border.color: PosColor.greyBorder
        PosIcon {
            anchors.centerIn: parent
            visible: tick.ticked
            name: "check"
            size: 20
            color: "white"
        }
    }
    Text {
        id: words
        anchors.left: box.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: tick.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font: PosText.body.withSize(19).withWeight(600).font
        color: PosColor.ink
    }
    MouseArea {
        anchors.fill: parent
        onClicked: if (typeof tick.action === "function") tick.action()
    }
}
