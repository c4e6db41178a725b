// "Hold limit reached": the shop's limit of sales on hold is met; staff may
// recall one instead. A tap outside closes it.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.SaleOps

Item {
    id: root

    required property HoldLimitController controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    PosDialogFrame {
        id: frame
        objectName: "hold-limit-dialog"
        title: "Hold limit reached"
        maxWidth: 560
        closeKey: "hold-limit-close"
        closeAction: () => root.controller.dismiss()
        action: recallButton
        onClosed: root.controller.dismiss()

        Text {
            objectName: "hold-limit-message"
            width: parent.width
            text: root.controller.message
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: PosText.body.withSize(18).font
            color: PosColor.ink
        }
    }

    Component {
        id: recallButton

        PosButton {
            objectName: "hold-limit-recall"
            kind: "primary"
            height: 72
            icon: "restore"
            label: "Recall"
            action: () => root.controller.recall()
        }
    }
}
