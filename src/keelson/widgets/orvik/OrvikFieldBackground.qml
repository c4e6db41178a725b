// The frame of the product box and other text fields in the orvik looks:
// white, with an outline that thickens and darkens while the field has focus.
import QtQuick
import Vantrel

Rectangle {
    id: frame

    required property var style
    property bool focused: false
    readonly property var look: Orvik.fieldFrame(style)

    color: look.fill
    radius: look.radius
    border.width: focused ? look.focusedWidth : look.idleWidth
    border.color: focused ? look.focusedColour : look.idleColour
}
