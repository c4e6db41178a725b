// The strip that warns that the card machine is not connected.
import QtQuick
import Vantrel

Rectangle {
    id: warning

    implicitWidth: 400
    implicitHeight: Math.max(words.implicitHeight, 28) + 24
    radius: 12
    color: PosColor.cautionFill
    border.color: PosColor.cautionEdge
    border.width: 1.5

    PosIcon {
        id: mark
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        name: "warning"
        outlined: true
        size: 28
        color: PosColor.caution
    }

    Text {
        id: words
        x: 14 + 28 + 10
        anchors.verticalCenter: parent.verticalCenter
        width: warning.width - x - 14
        text: "Card machine not connected"
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: PosText.h2.withSize(18).font
        color: PosColor.caution
    }
}
