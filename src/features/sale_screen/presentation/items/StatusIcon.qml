// One device's icon with its light: the icon in the light's colour and a
// round badge (tick, exclamation mark or dash) at its lower right. The words
// of a light that is not active show on hover and are read out.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Item {
    id: statusIcon

    // An icon map of TillStatus: name, glyph, iconColour, badgeColour,
    // badgeGlyph, badgeName, tooltip, spoken.
    required property var look
    property var action: null

    // The light's words as they are read out ("Active", "Not answering").
    readonly property string spoken: look.spoken

    objectName: look.name
    width: 40
    height: 40
    Accessible.role: action ? Accessible.Button : Accessible.StaticText
    Accessible.name: spoken

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: hover.containsMouse && statusIcon.action ? PosColor.surfaceSoft : "transparent"
    }
    PosIcon {
        anchors.centerIn: parent
        name: statusIcon.look.glyph
        size: 24
        color: statusIcon.look.iconColour
    }
    Rectangle {
        objectName: statusIcon.look.badgeName
        x: parent.width - width - 2
        y: parent.height - height - 2
        width: 16
        height: 16
        radius: 8
        color: statusIcon.look.badgeColour
        border.color: "white"
        border.width: 2
        PosIcon {
            anchors.centerIn: parent
            name: statusIcon.look.badgeGlyph
            size: 10
            color: "white"
        }
    }
    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: statusIcon.action ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (typeof statusIcon.action === "function") statusIcon.action()
    }
    PosToolTip {
        visible: hover.containsMouse && statusIcon.look.tooltip !== ""
        delay: 0
        text: statusIcon.look.tooltip
    }
}
