// The VIP tick of a customer's edit page.
import QtQuick
import Vantrel

Item {
    id: tick

    property bool value: false
    property var changeAction: null

    objectName: "customer-vip"
    implicitWidth: row.implicitWidth
    implicitHeight: Math.max(52, row.implicitHeight)

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14

        Rectangle {
            width: 32
            height: 32
            radius: 8
            color: tick.value ? "#14622F" : "white"
            border.width: tick.value ? 0 : 2
            border.color: PosColor.line

            PosIcon {
                anchors.centerIn: parent
                visible: tick.value
                name: "check"
                size: 22
                color: "white"
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "VIP"
            textFormat: Text.PlainText
            font.family: PosText.body.family
            font.pixelSize: 18
            font.weight: Font.Medium
            color: PosColor.ink
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: if (typeof tick.changeAction === "function") tick.changeAction(!tick.value)
    }
}
