// A yes/no question before a step that cannot be undone: the main button
// answers yes, the frame's "No" answers no, and nothing else closes it.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Shift

Item {
    id: root

    required property CloseQuestion controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    PosDialogFrame {
        id: frame
        objectName: "close-question"
        title: root.controller.question
        maxWidth: 560
        closePolicy: Popup.NoAutoClose
        closeLabel: "No"
        closeKey: "close-question-no"
        closeAction: () => root.controller.answer(false)
        action: yesButton
        onClosed: root.controller.answer(false)

        Item { width: 1; height: 4 }
    }

    Component {
        id: yesButton

        PosButton {
            objectName: "close-question-yes"
            height: 72
            kind: "primary"
            label: root.controller.yesLabel
            action: () => root.controller.answer(true)
        }
    }
}
