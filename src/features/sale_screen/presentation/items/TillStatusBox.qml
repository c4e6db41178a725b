// The till's health at a glance: an icon per device, a thin separator, the
// link to the cloud and, when given, the till clock after them.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Row {
    id: box

    required property TillStatus status
    // The till clock to show after the icons, or null.
    property Component clock: null

    objectName: "till-status"
    spacing: 0
    height: 40

    Repeater {
        model: box.status.devices
        StatusIcon {
            required property var modelData
            look: modelData
        }
    }
    Item {
        width: 13
        height: 40
        Rectangle {
            anchors.centerIn: parent
            width: 1
            height: 28
            color: PosColor.line
        }
    }
    StatusIcon {
        look: box.status.cloud
        action: () => box.status.tapCloud()
    }
    Loader {
        objectName: "till-clock-slot"
        active: box.clock !== null
        sourceComponent: box.clock
        anchors.verticalCenter: parent.verticalCenter
    }
}
