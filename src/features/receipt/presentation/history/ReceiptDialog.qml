// A saved sale's receipt as it would print, marked as a copy, with "Print
// receipt". A tap outside closes it.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Receipt

Item {
    id: root

    required property ReceiptDialogController controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onToast(message) { Toasts.show(root, message, "error", true) }
    }

    PosDialogFrame {
        id: frame
        objectName: "receipt-dialog"
        title: root.controller.title
        maxWidth: 440
        closeKey: "close-receipt"
        action: root.controller.face === ReceiptHistory.Loaded ? printButton : null
        onClosed: root.controller.dismiss()

        Column {
            width: parent.width
            spacing: 12

            Item {
                width: parent.width
                height: 160
                visible: root.controller.face === ReceiptHistory.Loading

                BusyIndicator {
                    anchors.centerIn: parent
                    running: parent.visible
                }
            }

            PosNote {
                objectName: "receipt-failure"
                width: parent.width
                visible: root.controller.face === ReceiptHistory.Failed
                failure: true
                text: root.controller.failure
            }

            Rectangle {
                objectName: "receipt"
                width: parent.width
                height: paper.implicitHeight + 32
                visible: root.controller.face === ReceiptHistory.Loaded
                radius: 12
                color: PosColor.white
                border.width: 1
                border.color: PosColor.line

                ReceiptPaper {
                    id: paper
                    x: 16
                    y: 16
                    width: parent.width - 32
                    paperModel: root.controller.paper
                }
            }
        }
    }

    Component {
        id: printButton

        PosButton {
            objectName: "print-receipt"
            height: 72
            kind: "primary"
            icon: root.controller.printIcon
            label: root.controller.printLabel
            action: root.controller.printState === ReceiptHistory.Idle ? () => root.controller.print() : null
        }
    }
}
