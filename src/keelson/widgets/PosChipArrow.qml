// An arrow at one end of a scrolling chip row; grey and inert at the row's end.
import QtQuick
import Vantrel

Rectangle {
    id: arrow

    property string chevron
    property bool usable: false
    signal tapped()

    implicitWidth: 44
    implicitHeight: 44
    radius: 22
    color: hover.hovered && usable ? PosColor.sunken : "transparent"

    Accessible.role: Accessible.Button
    Accessible.focusable: usable

    PosIcon {
        anchors.centerIn: parent
        name: arrow.chevron
        size: 28
        color: arrow.usable ? PosColor.ink : PosColor.line
    }

    HoverHandler {
        id: hover
    }
    MouseArea {
        anchors.fill: parent
        enabled: arrow.usable
        onClicked: arrow.tapped()
    }
}
