// A small pill that states a status, coloured by its tone (neutral, amber, green).
import QtQuick
import Vantrel

Rectangle {
    id: chip

    property string text
    property string icon: ""
    property bool iconOutlined: false
    property string tone: "neutral"

    readonly property var colours: PosLooks.statusChip(tone)

    implicitWidth: row.implicitWidth + 24
    implicitHeight: 36
    radius: height / 2
    color: colours.fill
    border.color: colours.border
    border.width: 1

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6

        PosIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: chip.icon
            outlined: chip.iconOutlined
            size: 18
            color: chip.colours.words
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.text
            textFormat: Text.PlainText
            font: PosText.caption.font
            color: chip.colours.words
        }
    }
}
