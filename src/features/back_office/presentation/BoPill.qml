// A small coloured label: plain, green, amber, blue or purple.
import QtQuick
import Vantrel
import Vantrel.BackOffice

Rectangle {
    id: pill

    property string text
    property string kind: "plain"
    readonly property var colours: BoRules.pill(kind)

    implicitWidth: label.implicitWidth + 22
    implicitHeight: 26
    radius: height / 2
    color: colours.background

    Text {
        id: label
        anchors.centerIn: parent
        text: pill.text
        textFormat: Text.PlainText
        font.family: PosText.body.family
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: pill.colours.text
    }
}
