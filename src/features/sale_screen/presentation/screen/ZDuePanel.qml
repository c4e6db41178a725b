// The "Z report due" cover over the whole sale screen: one card with the
// shift's opening and the till, "Run Z report" (or why the day closes
// elsewhere) and "Lock till". It shows itself while its controller says so
// and keeps every tap and key from the screen beneath.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Rectangle {
    id: root

    required property ZDuePanelController controller

    objectName: "z-due"
    visible: root.controller.shown
    color: PosColor.canvas

    // Keys go nowhere while the panel is up: a scan must not sell behind it.
    focus: visible
    onVisibleChanged: if (visible) root.forceActiveFocus()
    Keys.onPressed: function (event) { event.accepted = true }

    // Nothing beneath takes a tap while the panel is up.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: function (wheel) { wheel.accepted = true }
    }

    component Fact: Row {
        id: fact
        property string label
        property string value
        property string key
        spacing: 16
        anchors.horizontalCenter: parent.horizontalCenter
        Text {
            width: 120
            horizontalAlignment: Text.AlignRight
            text: fact.label
            textFormat: Text.PlainText
            font: PosText.muted.withSize(16).font
            color: PosColor.muted
        }
        Text {
            objectName: fact.key
            width: 220
            text: fact.value
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: PosText.body.withSize(16).withWeight(700).font
            color: PosColor.ink
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: 560
        height: card.implicitHeight + 64
        radius: 16
        color: PosColor.surface
        border.color: PosColor.line

        Column {
            id: card
            anchors.centerIn: parent
            width: parent.width - 64
            spacing: 16

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 72
                height: 72
                radius: 36
                color: PosColor.amberFill
                border.color: PosColor.amberBorder
                // A clock face: the hour and minute hands at ten past.
                Rectangle {
                    anchors.centerIn: parent
                    width: 36
                    height: 36
                    radius: 18
                    color: "transparent"
                    border.width: 3
                    border.color: PosColor.amberInk
                    Rectangle {
                        x: parent.width / 2 - 1.5
                        y: 8
                        width: 3
                        height: 11
                        radius: 1.5
                        color: PosColor.amberInk
                    }
                    Rectangle {
                        x: parent.width / 2 - 1.5
                        y: parent.height / 2 - 1.5
                        width: 10
                        height: 3
                        radius: 1.5
                        color: PosColor.amberInk
                    }
                }
            }

            Text {
                objectName: "z-due-title"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Z report due"
                textFormat: Text.PlainText
                font: PosText.body.withSize(28).withWeight(700).font
                color: PosColor.ink
            }

            Fact {
                visible: root.controller.openedAt !== ""
                label: "Till opened"
                value: root.controller.openedAt
                key: "z-due-opened"
            }
            Fact {
                visible: root.controller.till !== ""
                label: "Till"
                value: root.controller.till
                key: "z-due-till"
            }

            Text {
                objectName: "z-due-note"
                visible: !root.controller.runShown
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: root.controller.note
                textFormat: Text.PlainText
                font: PosText.body.withSize(22).withWeight(700).font
                color: PosColor.ink
            }

            PosButton {
                objectName: "z-due-run"
                visible: root.controller.runShown
                width: parent.width
                height: 72
                kind: "primary"
                label: "Run Z report"
                action: root.controller.runEnabled ? function () { root.controller.runZ() } : null
            }

            PosButton {
                objectName: "z-due-lock"
                width: parent.width
                height: 56
                kind: root.controller.runShown ? "outline" : "primary"
                label: "Lock till"
                action: function () { root.controller.lock() }
            }
        }
    }
}
