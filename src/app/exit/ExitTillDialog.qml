// The question before leaving the till program. A tap outside or "Close"
// closes it with no answer; only "Exit" goes on.
import QtQuick
import Vantrel
import Vantrel.App

Item {
    id: root

    required property ExitTillController controller
    function open() { frame.open() }

    anchors.fill: parent

    PosDialogFrame {
        id: frame
        objectName: "exit-till"
        title: root.controller.title
        maxWidth: 440
        closeLabel: "Close"
        closeKey: "exit-till-close"
        action: exitButton
        onFinished: result => { if (result === true) root.controller.confirm() }
        onClosed: root.controller.closed()

        Text {
            objectName: "exit-till-body"
            width: parent.width
            visible: root.controller.body.length > 0
            text: root.controller.body
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: PosText.body.font
            lineHeightMode: Text.FixedHeight
            lineHeight: PosText.linePixels(font, PosText.body.lineHeight)
            color: PosText.body.color
        }
    }

    Component {
        id: exitButton

        PosButton {
            objectName: "exit-till-exit"
            kind: "primary"
            height: 72
            label: "Exit"
            action: () => frame.finish(true)
        }
    }
}
