// Heads the lines while wastage is recorded: "Wastage", how many items, and
// the button that stops recording it.
import QtQuick
import Vantrel

Rectangle {
    id: strip

    required property var style
    property int itemCount: 0
    property var stopAction: null

    implicitHeight: 56
    height: 56
    color: "#FAF5E8"

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: "#EFE3C6"
    }

    PosIcon {
        id: bin
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        name: "delete"
        outlined: true
        size: 28
        color: "#8A5A12"
    }

    Text {
        anchors.left: bin.right
        anchors.leftMargin: 10
        anchors.right: count.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: "Wastage"
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Orvik.uiFont(strip.style, 26, 700)
        color: "#8A5A12"
    }

    Text {
        id: count
        objectName: "wastage-count"
        anchors.right: stop.left
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: Orvik.itemCountText(strip.itemCount)
        textFormat: Text.PlainText
        font: Orvik.uiFont(strip.style, 18, 500)
        color: "#4A5B70"
    }

    Rectangle {
        id: stop
        objectName: "wastage-stop"
        readonly property bool acts: typeof strip.stopAction === "function"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: stopWords.implicitWidth + 36
        height: 40
        radius: 10
        color: "white"
        border.width: 1
        border.color: "#CBD9E6"
        opacity: acts ? 1 : 0.45
        Accessible.role: Accessible.Button
        Accessible.name: "Stop"

        Text {
            id: stopWords
            anchors.centerIn: parent
            text: "Stop"
            textFormat: Text.PlainText
            font: Orvik.uiFont(strip.style, 22, 700)
            color: "#0F1B2E"
        }

        MouseArea {
            anchors.fill: parent
            enabled: stop.acts
            onClicked: strip.stopAction()
        }
    }
}
