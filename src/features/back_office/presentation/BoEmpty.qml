// The box of an empty list.
import QtQuick
import Vantrel

Rectangle {
    property string text

    color: PosColor.surface
    radius: 12
    border.width: 1
    border.color: PosColor.line

    Text {
        objectName: "back-office-empty"
        anchors.centerIn: parent
        width: parent.width - 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: parent.text
        textFormat: Text.PlainText
        font.family: PosText.muted.family
        font.pixelSize: 19
        font.weight: Font.DemiBold
        color: PosText.muted.color
    }
}
