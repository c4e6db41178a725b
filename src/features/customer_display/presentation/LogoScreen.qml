// The shop's name on black, while nothing else is to be shown.
import QtQuick
import Vantrel

Rectangle {
    id: logo

    property string text

    objectName: "display-logo"
    color: "#0A0A0A"

    Text {
        objectName: "display-logo-text"
        anchors.fill: parent
        anchors.margins: 72
        text: logo.text
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        font: PosText.h1.withSize(72).font
        color: "white"
    }
}
