// The frame around every screen that says, whatever screen shows, that
// support staff are connected to this till. Without a running session it is
// the screen alone.
import QtQuick
import Vantrel

Item {
    id: strip
    objectName: "remote-support-strip"

    // The session's remote-support controller; none shows no band.
    property var controller: null
    readonly property bool active: controller !== null && controller.active
    default property alias content: body.data

    Rectangle {
        id: band
        objectName: "remote-support-band"
        visible: strip.active
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: strip.active ? 28 : 0
        color: "#FFE08A"

        Text {
            anchors.centerIn: parent
            objectName: "remote-support-band-text"
            text: strip.controller !== null ? strip.controller.stripText : ""
            textFormat: Text.PlainText
            font.family: PosText.caption.family
            font.pixelSize: PosText.caption.size
            font.bold: true
            color: "#5A3600"
        }
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: "#D9960F"
        }
    }

    Item {
        id: body
        objectName: "remote-support-body"
        anchors { left: parent.left; right: parent.right; top: band.bottom; bottom: parent.bottom }
    }
}
