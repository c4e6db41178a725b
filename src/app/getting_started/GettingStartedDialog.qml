// The getting-started guide opened again from the till menu: full screen, not
// closed by a tap outside; "Done" closes it.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel.App

Item {
    id: root

    required property GettingStartedGuide controller
    function open() { popup.open() }

    anchors.fill: parent

    Popup {
        id: popup
        objectName: "getting-started-dialog"
        width: root.width
        height: root.height
        modal: true
        padding: 0
        closePolicy: Popup.NoAutoClose
        onClosed: root.controller.closed()

        GettingStartedView {
            anchors.fill: parent
            guide: root.controller
        }

        Connections {
            target: root.controller
            function onMainPressed() { popup.close() }
        }
    }
}
