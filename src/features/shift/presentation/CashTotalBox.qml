// A count screen's total: a label and an amount in large tabular figures. The
// second look sets the expected figure apart from the counted one.
import QtQuick
import Vantrel
import Vantrel.Shift

Rectangle {
    id: box

    property string label
    property string amountText
    property string amountKey
    property bool second: false

    implicitWidth: 440
    height: CountLooks.totalBoxHeight(width)
    radius: 14
    color: second ? PosColor.sunken : PosColor.surface
    border.color: second ? PosColor.lineStrong : PosColor.line
    border.width: 1

    Text {
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.right: amount.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: box.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: PosText.body.withWeight(600).font
        color: PosColor.inkSoft
    }

    Text {
        id: amount
        objectName: box.amountKey
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        text: box.amountText
        textFormat: Text.PlainText
        font: PosText.mono(PosColor.ink, box.height >= 80 ? 36 : 30, 700).font
        color: PosColor.ink
    }
}
