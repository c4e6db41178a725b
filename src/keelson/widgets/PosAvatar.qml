// A person's initials in a small grey circle.
import QtQuick
import Vantrel

Rectangle {
    id: avatar

    property string name

    implicitWidth: 26
    implicitHeight: 26
    radius: width / 2
    color: PosColor.sunken

    Text {
        objectName: "avatar-initials"
        anchors.centerIn: parent
        text: PosLooks.initials(avatar.name)
        textFormat: Text.PlainText
        font: PosText.mono(PosColor.ink, avatar.width * 0.36, 600).font
        color: PosColor.ink
    }
}
