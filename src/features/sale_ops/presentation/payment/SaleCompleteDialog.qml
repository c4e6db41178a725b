// "Sale complete": the total and the change, with printing the receipt on request.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.SaleOps

Item {
    id: root

    required property SaleCompleteQuestion controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    PosDialogFrame {
        id: frame
        title: "Sale complete"
        maxWidth: 640
        closePolicy: Popup.NoAutoClose
        closeHeight: 96
        closeKey: "receipt-ask-close"
        closeAction: () => root.controller.dismiss()
        action: printButton

        Column {
            objectName: "sale-complete"
            width: parent.width
            spacing: 16

            CompleteRow {
                objectName: "sale-complete-total"
                width: parent.width
                label: "Total"
                value: root.controller.totalText
            }
            CompleteRow {
                objectName: "sale-complete-change"
                visible: root.controller.changeText !== ""
                width: parent.width
                label: "Change"
                value: root.controller.changeText
                emphasised: true
            }
        }
    }

    Component {
        id: printButton

        PosButton {
            objectName: "receipt-ask-print"
            height: 96
            kind: "primary"
            icon: "print"
            label: "Print receipt"
            action: root.controller.busy ? null : () => root.controller.print()
        }
    }
}
