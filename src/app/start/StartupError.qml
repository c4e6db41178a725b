// The screen of a till that could not start: what went wrong, and a way to
// run the whole start again.
import QtQuick
import QtQuick.Layouts
import Vantrel

Rectangle {
    id: root
    objectName: "startup-error"
    property string message
    signal retry()
    color: PosColor.canvas

    PosCard {
        anchors.centerIn: parent
        width: Math.min(520, root.width - 48)
        padding: 32

        ColumnLayout {
            width: parent.width
            spacing: 16

            PosIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "error"
                size: 48
            }
            Text {
                objectName: "startup-title"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Vantrel couldn’t start"
                textFormat: Text.PlainText
                font.pixelSize: 24
                font.bold: true
                color: PosColor.ink
            }
            Text {
                objectName: "startup-message"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.message
                textFormat: Text.PlainText
                font.pixelSize: 16
                color: PosColor.muted
            }
            PosButton {
                objectName: "startup-retry"
                Layout.fillWidth: true
                label: "Try again"
                action: () => root.retry()
            }
        }
    }
}
