// "Did the drawer open?": no body, "Yes" as the main action and "No" as the
// close button. Escape closes it as a no; a tap outside does not.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Hardware

Item {
    id: root

    required property DrawerQuestionController controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    PosDialogFrame {
        id: frame
        objectName: "drawer-question"
        title: root.controller.title
        maxWidth: 440
        closePolicy: Popup.CloseOnEscape
        // Escape reaches the question, not the diagnostics beneath it.
        focus: true
        closeLabel: root.controller.noLabel
        closeKey: "drawer-did-not-open"
        closeAction: () => root.controller.answer(false)
        action: yesButton
        onClosed: root.controller.answer(false)
    }

    Component {
        id: yesButton

        PosButton {
            objectName: "drawer-did-open"
            height: 72
            kind: "primary"
            label: root.controller.yesLabel
            action: () => root.controller.answer(true)
        }
    }
}
