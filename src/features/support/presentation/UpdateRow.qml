// The line at the foot of the sign-in screen: the till's version, or the
// update that is ready with the way to install it now.
import QtQuick
import QtQuick.Layouts
import Vantrel

Item {
    id: updateRow
    objectName: "update-row"

    property var controller: null
    readonly property bool shown: controller !== null && controller.enabled
    readonly property bool ready: shown && controller.phase === "ready"

    implicitWidth: shown ? line.implicitWidth : 0
    implicitHeight: shown ? Math.max(48, line.implicitHeight) : 0
    visible: shown
    Accessible.role: Accessible.StatusBar
    Accessible.name: ready ? controller.readyLine : (shown ? controller.versionLine : "")

    RowLayout {
        id: line
        anchors.centerIn: parent
        spacing: 12

        Item {
            visible: updateRow.ready
            implicitWidth: link.implicitWidth
            implicitHeight: 48
            TextLink {
                id: link
                objectName: "update-install"
                anchors.centerIn: parent
                label: "Install now"
                action: () => updateRow.controller.installNow()
            }
        }
        Text {
            objectName: "update-row-text"
            text: updateRow.ready ? updateRow.controller.readyLine : (updateRow.shown ? updateRow.controller.versionLine : "")
            textFormat: Text.PlainText
            font.family: PosText.body.font.family
            font.pixelSize: PosText.body.font.pixelSize
            font.weight: updateRow.ready ? Font.DemiBold : Font.Normal
            color: updateRow.ready ? PosColor.ink : PosColor.muted
        }
        Text {
            objectName: "update-row-held"
            visible: updateRow.shown && updateRow.controller.heldBack !== ""
            text: updateRow.shown ? updateRow.controller.heldBack : ""
            textFormat: Text.PlainText
            font: PosText.body.font
            color: PosColor.warn
        }
    }
}
