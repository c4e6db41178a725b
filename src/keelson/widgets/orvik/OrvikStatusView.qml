// The status line along the orvik sale screen: the lead (shop and shift
// start), the training pill, the staff and till segments, the printer switch,
// the device lights, and the date and time. The classic look boxes every
// segment and writes it in capitals; the others run them in one strip.
import QtQuick
import QtQuick.Layouts
import Vantrel

Item {
    id: status

    required property var style
    property string lead
    property string date
    property string time
    property var segments: []
    // The device status strip, scaled to the row's height.
    property Item statusBox: null
    property bool training: false
    // "Printer On" or "Printer Off", or undefined when the switch is not shown.
    property var printer: undefined
    property bool printerOn: false

    readonly property bool classic: style.classic

    onStatusBoxChanged: if (statusBox) statusBox.parent = boxHolder
    Component.onCompleted: if (statusBox) statusBox.parent = boxHolder

    function shown(text) { return classic ? String(text).toUpperCase() : String(text) }

    Rectangle {
        anchors.fill: parent
        visible: !status.classic
        radius: 10
        color: "#D9FFFFFF"
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: status.classic ? 0 : 2
        spacing: status.classic ? 4 : 0
        clip: true

        OrvikStatusSegment {
            objectName: "status-lead"
            style: status.style
            text: status.shown(status.lead)
            first: true
            Layout.fillWidth: !status.training
            Layout.maximumWidth: status.training ? 520 : -1
            Layout.preferredWidth: status.training ? Math.min(implicitWidth, 520) : -1
            Layout.fillHeight: true
        }

        Item {
            visible: status.training
            Layout.fillWidth: true
            Layout.fillHeight: true
            TrainingPill {
                anchors.centerIn: parent
                style: status.style
            }
        }

        Repeater {
            model: status.segments
            OrvikStatusSegment {
                required property string modelData
                required property int index
                objectName: "status-segment-" + index
                style: status.style
                text: status.shown(modelData)
                Layout.fillHeight: true
            }
        }

        OrvikStatusSegment {
            objectName: "status-printer"
            visible: status.printer !== undefined && status.printer !== null
            style: status.style
            text: visible ? status.shown(status.printer) : ""
            colour: status.printerOn ? "#0F7A3F" : "#2B3644"
            Layout.fillHeight: true
        }

        OrvikStatusSegment {
            style: status.style
            visible: status.statusBox !== null
            text: ""
            Layout.fillHeight: true
            Layout.preferredWidth: status.statusBox ? status.statusBox.implicitWidth * boxHolder.fit + 24 : 0

            Item {
                id: boxHolder
                readonly property real fit: status.statusBox && status.statusBox.implicitHeight > 0
                                            ? Math.min(1, (parent.height - 8) / status.statusBox.implicitHeight) : 1
                anchors.centerIn: parent
                width: status.statusBox ? status.statusBox.implicitWidth : 0
                height: status.statusBox ? status.statusBox.implicitHeight : 0
                scale: fit
            }
        }

        OrvikStatusSegment {
            objectName: "status-date"
            style: status.style
            text: status.shown(status.date)
            Layout.fillHeight: true
        }

        OrvikStatusSegment {
            objectName: "status-time"
            style: status.style
            text: status.shown(status.time)
            Layout.fillHeight: true
        }
    }
}
