// Asked before leaving wastage mode with goods still listed: "Stop" throws
// the list away; "Close" or a tap outside keeps it.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Item {
    id: root

    required property StopWastageController controller
    function open() { frame.open() }

    anchors.fill: parent

    PosDialogFrame {
        id: frame
        objectName: "wastage-stop"
        title: root.controller.title
        maxWidth: 440
        closeLabel: "Close"
        closeKey: "wastage-stop-close"
        action: stopButton
        onFinished: result => { if (result === true) root.controller.confirm() }
        onClosed: root.controller.closed()
    }

    Component {
        id: stopButton

        PosButton {
            objectName: "wastage-stop-confirm"
            kind: "primary"
            height: 72
            label: "Stop"
            action: () => frame.finish(true)
        }
    }
}
