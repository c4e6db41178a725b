// A payment already taken, under the lines: "Cash paid" and its amount, and a
// remove button when the payment may still be taken back.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel

Item {
    id: paid

    required property var style
    property string label
    property string amount
    property var removeAction: null

    readonly property bool removable: typeof removeAction === "function"

    implicitHeight: 56
    height: 56

    Rectangle {
        width: parent.width
        height: 1
        color: "#E6EDF3"
    }

    Text {
        x: 16
        width: amountText.x - x - 12
        anchors.verticalCenter: parent.verticalCenter
        text: paid.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font: Orvik.uiFont(paid.style, 20, 600)
        color: "#2B3644"
    }

    Text {
        id: amountText
        anchors.right: slot.left
        anchors.verticalCenter: parent.verticalCenter
        text: paid.amount
        textFormat: Text.PlainText
        font: Orvik.uiFont(paid.style, 20, 600)
        color: "#2B3644"
    }

    Item {
        id: slot
        anchors.right: parent.right
        width: 52
        height: parent.height

        Item {
            objectName: "orvik-paid-remove"
            visible: paid.removable
            anchors.centerIn: parent
            width: 44
            height: 44
            Accessible.role: Accessible.Button
            Accessible.name: "Remove"
            Accessible.onPressAction: if (paid.removable) paid.removeAction()

            PosIcon {
                anchors.centerIn: parent
                name: "close"
                size: 26
                color: "#E3120C"
            }

            MouseArea {
                id: removeTouch
                anchors.fill: parent
                hoverEnabled: true
                enabled: paid.removable
                onClicked: paid.removeAction()
            }

            PosToolTip {
                visible: removeTouch.containsMouse
                text: "Remove"
            }
        }
    }
}
