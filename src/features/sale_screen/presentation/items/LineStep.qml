// A square button of a line editor that steps a value by one.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Rectangle {
    id: step

    property string icon
    property string tooltip
    property var action: null
    property real size: 86

    width: size
    height: size
    radius: 12
    color: "white"
    border.width: 2
    border.color: PosColor.greyBorder
    Accessible.role: Accessible.Button
    Accessible.name: tooltip

    PosIcon {
        anchors.centerIn: parent
        name: step.icon
        size: step.size > 56 ? 32 : 24
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: if (typeof step.action === "function") step.action()
    }
    PosToolTip {
        visible: area.containsMouse
        text: step.tooltip
    }
}
