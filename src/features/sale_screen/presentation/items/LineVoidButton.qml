// The destructive button of a line editor that voids all or part of the line.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Rectangle {
    id: button

    property string label
    property var action: null

    width: 228
    height: 77
    radius: 12
    color: "white"
    border.width: 2
    border.color: PosColor.bad

    Text {
        anchors.fill: parent
        anchors.margins: 8
        text: button.label
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        font: PosText.body.withSize(21).withWeight(600).font
        color: PosColor.failureInk
    }
    MouseArea {
        anchors.fill: parent
        onClicked: if (typeof button.action === "function") button.action()
    }
}
