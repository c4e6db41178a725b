// The frame around the whole till that lays the update screen over it while
// an update runs at opening or an install starts. Every key and every press
// tells the update controller the till is in use, and goes on to the till as
// usual. While nothing covers the till the gate shows only the till.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel

Item {
    id: gate
    objectName: "update-gate"

    // The session's update controller; none covers nothing.
    property var controller: null
    readonly property bool covered: controller !== null && controller.covered
    default property alias content: till.data

    // The input that had the keyboard when the cover came.
    property var _focusBefore: null

    // Keys and presses anywhere in the window count as use; none is taken.
    Component.onCompleted: {
        if (gate.controller) gate.controller.attachGate()
        Qt.callLater(() => { if (gate.controller) gate.controller.start() })
    }
    Component.onDestruction: if (gate.controller) gate.controller.detachGate()

    onCoveredChanged: {
        if (covered) {
            _focusBefore = gate.Window.activeFocusItem
            if (_focusBefore) _focusBefore.focus = false
        } else {
            const before = _focusBefore
            _focusBefore = null
            Qt.callLater(() => {
                const now = gate.Window.activeFocusItem
                // Only when nothing else took the keyboard meanwhile.
                if (before && (!now || now === gate.Window.contentItem)) before.forceActiveFocus()
            })
        }
    }

    Item {
        id: till
        objectName: "update-gate-till"
        anchors.fill: parent
        enabled: !gate.covered
    }

    Rectangle {
        id: cover
        objectName: "update-screen"
        anchors.fill: parent
        z: 2
        visible: gate.covered
        color: PosColor.canvas
        Accessible.role: Accessible.AlertMessage

        // Takes every touch while the update runs.
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

        PosCard {
            anchors.centerIn: parent
            width: Math.min(480, cover.width - 48)
            padding: 32

            ColumnLayout {
                width: parent.width
                spacing: 14

                PosWordmark { Layout.alignment: Qt.AlignHCenter }
                Text {
                    objectName: "update-title"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: gate.controller ? gate.controller.title : ""
                    textFormat: Text.PlainText
                    font: PosText.h2.font
                    color: PosColor.ink
                }
                Text {
                    objectName: "update-line"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: gate.controller ? gate.controller.line : ""
                    textFormat: Text.PlainText
                    font: PosText.body.font
                    color: PosColor.muted
                }
                ProgressBar {
                    Layout.fillWidth: true
                    from: 0
                    to: 100
                    indeterminate: !(gate.controller && gate.controller.downloading)
                    value: gate.controller ? gate.controller.percent : 0
                }
                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    objectName: "update-figure"
                    text: gate.controller ? gate.controller.figure : ""
                    textFormat: Text.PlainText
                    font: PosText.body.font
                    color: PosColor.ink
                }
                Item {
                    // Keeps its room when the button is not offered, so the card keeps its size.
                    Layout.fillWidth: true
                    implicitHeight: 56
                    PosButton {
                        objectName: "update-skip"
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: gate.controller !== null && gate.controller.canSkip
                        kind: "outline"
                        label: "Skip for now"
                        action: () => gate.controller.skip()
                    }
                }
            }
        }
    }
}
