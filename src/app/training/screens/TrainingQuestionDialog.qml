// The question before a training starts or ends: the question as the title,
// no body, and the main action beside "Close". Closing in any other way is no.
import QtQuick
import Vantrel
import Vantrel.App

Item {
    id: root

    required property TrainingQuestion controller
    function open() { frame.open() }

    anchors.fill: parent

    PosDialogFrame {
        id: frame
        objectName: root.controller.dialogKey
        title: root.controller.question
        maxWidth: 560
        closeLabel: "Close"
        closeKey: root.controller.closeKey
        action: confirmButton
        onFinished: result => { if (result === true) root.controller.confirm() }
        onClosed: root.controller.closed()
    }

    Component {
        id: confirmButton

        PosButton {
            objectName: root.controller.confirmKey
            kind: "success"
            height: 72
            label: root.controller.confirmLabel
            action: () => frame.finish(true)
        }
    }
}
