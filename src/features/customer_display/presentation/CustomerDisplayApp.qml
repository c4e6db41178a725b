// The root of the customer's screen: black until the first message from the
// till, then the screen for the newest one. Nothing here answers a touch or
// a click, and the pointer is never shown.
import QtQuick
import Vantrel
import Vantrel.CustomerDisplay

Rectangle {
    id: app

    required property CustomerDisplayViewController view

    objectName: "customer-display"
    color: "black"

    Loader {
        anchors.fill: parent
        active: app.view.screen !== ""
        sourceComponent: CustomerDisplayView {
            view: app.view
        }
    }

    // Swallows every press, wheel and hover so no control below reacts.
    MouseArea {
        anchors.fill: parent
        z: 1000
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        preventStealing: true
        cursorShape: Qt.BlankCursor
        onWheel: wheel => wheel.accepted = true
    }
}
