// A person's Staff ID and new PIN, shown once; only "Done" closes it.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.BackOffice

Item {
    id: root

    required property PinDialog controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onDone() { frame.close() }
    }

    PosDialogFrame {
        id: frame
        objectName: "pin-dialog"
        title: root.controller.name
        maxWidth: 440
        closePolicy: Popup.NoAutoClose
        closeLabel: "Done"
        closeKey: "pin-done"
        closeAction: () => root.controller.finish()

        Column {
            width: parent ? parent.width : 0
            spacing: 16

            Repeater {
                model: [
                    { caption: "Staff ID", value: root.controller.staffId, key: "pin-staff-id" },
                    { caption: "PIN", value: root.controller.pin, key: "pin-value" }
                ]

                Column {
                    required property var modelData
                    spacing: 4

                    Text {
                        text: parent.modelData.caption
                        textFormat: Text.PlainText
                        font: PosText.body.withSize(15).withWeight(600).font
                        color: PosColor.inkSoft
                    }
                    Text {
                        objectName: parent.modelData.key
                        text: parent.modelData.value
                        textFormat: Text.PlainText
                        font.family: PosText.h2.family
                        font.weight: PosText.h2.weight
                        font.pixelSize: PosText.h2.size
                        font.letterSpacing: 2
                        color: PosColor.ink
                    }
                }
            }
        }
    }
}
