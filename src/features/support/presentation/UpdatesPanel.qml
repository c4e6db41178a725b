// The updates card of System diagnostics: the version and what the update
// controller is doing, with the one action that fits its phase.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel

Rectangle {
    id: card
    objectName: "updates-card"

    property var controller: null
    readonly property string phase: controller ? controller.phase : "idle"

    implicitHeight: Math.max(row.implicitHeight + 40, 96)
    radius: 16
    color: PosColor.surface
    border.color: PosColor.line
    Accessible.role: Accessible.StatusBar
    Accessible.name: title.text

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 20
        spacing: 14

        PosIcon {
            visible: card.phase !== "installing"
            name: "system_update"
            size: 28
            color: PosColor.ink
        }
        ColumnLayout {
            visible: card.phase !== "installing"
            spacing: 4
            Text {
                id: title
                objectName: "updates-title"
                text: card.phase === "ready" ? card.controller.readyLine : (card.controller ? card.controller.versionLine : "")
                textFormat: Text.PlainText
                font: PosText.h3.font
                color: PosColor.ink
            }
            Text {
                objectName: "updates-version"
                visible: card.phase === "ready"
                text: card.controller ? card.controller.versionLine : ""
                textFormat: Text.PlainText
                font: PosText.body.font
                color: PosColor.muted
            }
        }
        Item { Layout.fillWidth: true }

        Spinner { visible: card.phase === "checking" || card.phase === "installing" }
        Text {
            visible: card.phase === "checking" || card.phase === "installing"
            text: card.phase === "installing" ? "Updating. The till opens again by itself." : "Checking…"
            textFormat: Text.PlainText
            font: PosText.body.font
            color: PosColor.muted
        }
        PosIcon {
            visible: card.phase === "upToDate"
            name: "check_circle"
            size: 22
            color: PosColor.good
        }
        Text {
            objectName: "updates-note"
            visible: card.phase === "upToDate" || card.phase === "failed" || heldBack !== ""
            readonly property string heldBack: card.controller ? card.controller.heldBack : ""
            text: heldBack !== "" ? heldBack : card.phase === "upToDate" ? "You’re up to date" : "Couldn’t check."
            textFormat: Text.PlainText
            font.family: PosText.body.font.family
            font.pixelSize: PosText.body.font.pixelSize
            font.weight: Font.Medium
            color: card.phase === "upToDate" ? PosColor.good : PosColor.warn
        }
        PosButton {
            objectName: "update-check"
            visible: card.phase === "idle" || card.phase === "upToDate" || card.phase === "failed"
            kind: "outline"
            label: card.phase === "failed" ? "Try again" : "Check for updates"
            action: () => card.controller.checkNow()
        }
        PosButton {
            objectName: "update-install"
            visible: card.phase === "ready"
            kind: "success"
            label: "Install now"
            action: () => card.controller.installNow()
        }
    }

    component Spinner: BusyIndicator {
        implicitWidth: 18
        implicitHeight: 18
        running: visible
        palette.dark: PosColor.ink
    }
}
