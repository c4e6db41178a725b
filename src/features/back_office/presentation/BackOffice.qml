// The back office dialog: one window holding the stack of pages, which fill
// its inner area; tapping outside does not dismiss it.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vantrel
import Vantrel.BackOffice

Item {
    id: root

    required property BackOfficeController controller
    function open() { sheet.open() }
    function close() { sheet.close() }

    anchors.fill: parent

    Popup {
        id: sheet
        objectName: "back-office"
        parent: T.Overlay.overlay
        width: parent ? root.controller.dialogWidth(parent.width) : 1120
        height: parent ? root.controller.dialogHeight(parent.height) : 600
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        modal: true
        padding: 24
        closePolicy: Popup.NoAutoClose
        onClosed: root.controller.dismissed()
        clip: true

        // Every dialog on screen counts as open for the idle sign-out.
        property bool _counted: false
        onVisibleChanged: {
            if (visible === _counted) return
            _counted = visible
            if (visible) DialogWatch.dialogShown()
            else DialogWatch.dialogHidden()
        }
        Component.onDestruction: if (_counted) DialogWatch.dialogHidden()

        // In an orvik look: a white box, with small corners and a slate frame in the classic one.
        background: Rectangle {
            readonly property var orvik: OrvikScope.of
            color: orvik ? "white" : PosColor.surface
            radius: orvik ? (orvik.classic ? 4 : 20) : PosTheme.dialogRadius
            border.width: orvik && orvik.classic ? 2 : 0
            border.color: "#5A7590"
        }

        contentItem: Item {
            id: stack
            objectName: "back-office-stack"
            Component.onCompleted: root.controller.attach(stack)
        }
    }
}
