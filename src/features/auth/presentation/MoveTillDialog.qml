// The question before this PC takes over a till another PC is using. Its
// words come from the controller; a tap outside closes it with no answer.
import QtQuick
import Vantrel
import Vantrel.Auth

Item {
    id: root

    required property MoveTillController controller
    function open() { frame.open() }

    anchors.fill: parent

    PosDialogFrame {
        id: frame
        objectName: "move-till"
        title: root.controller.title
        maxWidth: 600
        closeLabel: "Close"
        closeKey: "move-till-close"
        action: confirmButton
        onFinished: result => { if (result === true) root.controller.confirm() }
        onClosed: root.controller.closed()

        Column {
            width: parent.width
            spacing: 12

            Flow {
                objectName: "move-till-where"
                width: parent.width
                spacing: blank.advanceWidth(" ")
                Accessible.role: Accessible.StaticText
                Accessible.name: root.controller.paragraph

                FontMetrics {
                    id: blank
                    font: PosText.body.font
                }

                Repeater {
                    model: root.controller.words

                    Row {
                        required property var modelData

                        Repeater {
                            model: parent.modelData

                            Text {
                                required property var modelData
                                text: modelData.text
                                textFormat: Text.PlainText
                                font.family: PosText.body.family
                                font.pixelSize: PosText.body.size
                                font.weight: modelData.strong ? Font.DemiBold : PosText.body.weight
                                lineHeightMode: Text.FixedHeight
                                lineHeight: PosText.linePixels(font, PosText.body.lineHeight)
                                color: PosText.body.color
                            }
                        }
                    }
                }
            }

            PosNote {
                objectName: "move-till-recent"
                width: parent.width
                visible: root.controller.recent
                icon: "warning"
                text: "Someone may be selling on it right now."
            }

            PosNote {
                objectName: "move-till-unsent"
                width: parent.width
                visible: root.controller.unsent
                icon: "cloud_upload"
                text: "It still has sales waiting to send. They are sent when that PC is next opened."
            }

            Text {
                objectName: "move-till-stops"
                width: parent.width
                text: "If you use it here, that PC stops working until it is approved again."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: PosText.body.font
                lineHeightMode: Text.FixedHeight
                lineHeight: PosText.linePixels(font, PosText.body.lineHeight)
                color: PosText.body.color
            }
        }
    }

    Component {
        id: confirmButton

        PosButton {
            objectName: "move-till-confirm"
            kind: "primary"
            height: 72
            label: "Use it on this PC"
            action: () => frame.finish(true)
        }
    }
}
