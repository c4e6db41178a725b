// The getting-started checklist: the title, the shop and till, one card per
// device with its status and a button into System diagnostics, and the main
// button. It holds the keyboard focus so that a scan can be noticed.
import QtQuick
import Vantrel
import Vantrel.App

Rectangle {
    id: root

    required property GettingStartedGuide guide

    objectName: "getting-started"
    color: PosColor.canvas
    focus: true
    Component.onCompleted: {
        forceActiveFocus()
        root.guide.attach(root)
    }
    Keys.onPressed: event => {
        if (event.isAutoRepeat)
            return
        event.accepted = root.guide.keyPressed(event.key, event.text)
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 720)
        spacing: 16

        Text {
            text: root.guide.title
            textFormat: Text.PlainText
            font: PosText.h1.font
            color: PosText.h1.color
        }
        Text {
            objectName: "getting-started-till"
            text: root.guide.tillLabel
            textFormat: Text.PlainText
            font: PosText.caption.font
            color: PosColor.muted
        }

        Repeater {
            model: root.guide.rows

            PosCard {
                id: card
                required property var modelData

                objectName: modelData.key
                width: parent.width
                height: 88

                Row {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 16

                    PosIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: card.modelData.deviceIcon
                        size: 32
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.modelData.name
                        textFormat: Text.PlainText
                        font: PosText.h3.font
                        color: PosText.h3.color
                    }
                }

                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 16

                    PosStatusChip {
                        objectName: card.modelData.key + "-status"
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.modelData.status
                        tone: card.modelData.tone
                        icon: card.modelData.chipIcon
                    }
                    PosButton {
                        objectName: card.modelData.key + "-open"
                        anchors.verticalCenter: parent.verticalCenter
                        kind: "outline"
                        height: 56
                        label: card.modelData.button
                        action: () => root.guide.openDevice(card.modelData.kind)
                    }
                }
            }
        }

        Item {
            width: parent.width
            height: 72

            PosButton {
                objectName: "getting-started-done"
                anchors.right: parent.right
                kind: "success"
                height: 72
                label: root.guide.mainLabel
                action: () => root.guide.pressMain()
            }
        }
    }
}
