// Up while a training is prepared: a spinner over the words. Neither the back
// key nor a tap outside closes it; the start takes it down.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vantrel
import Vantrel.App

Item {
    id: root

    required property TrainingGettingReady controller
    function open() { popup.open() }

    anchors.fill: parent

    Popup {
        id: popup
        objectName: "training-getting-ready"
        parent: T.Overlay.overlay
        modal: true
        closePolicy: Popup.NoAutoClose
        width: 560
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        padding: 32

        // Counted as an open dialog, so the idle sign-out waits for it.
        property bool _counted: false
        onVisibleChanged: {
            if (visible === _counted) return
            _counted = visible
            if (visible) DialogWatch.dialogShown()
            else DialogWatch.dialogHidden()
        }
        Component.onDestruction: if (_counted) DialogWatch.dialogHidden()

        background: Rectangle {
            color: PosColor.surface
            radius: PosTheme.dialogRadius
        }

        contentItem: Column {
            spacing: 24

            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                running: popup.visible
            }

            Text {
                objectName: "training-getting-ready-words"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.controller.words
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: PosText.h2.font
                color: PosText.h2.color
            }
        }
    }
}
