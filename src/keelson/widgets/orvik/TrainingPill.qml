// The pill that tells staff the till is in training mode.
import QtQuick
import Vantrel

Rectangle {
    id: pill

    required property var style

    objectName: "training-mode-label"
    implicitWidth: 340
    implicitHeight: words.implicitHeight + 12
    radius: 8
    color: "#FFC21A"

    Text {
        id: words
        anchors.centerIn: parent
        text: "TRAINING MODE"
        textFormat: Text.PlainText
        font: Orvik.uiFont(pill.style, 15, 700, 2)
        color: "#0F1B30"
    }
}
