// "Ask for approval": who asks, why and for how much, then the approver's
// Staff ID (or name) and PIN beside the keypad. A tap outside does not close it.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.StaffLogin
import Vantrel.SaleOps

Item {
    id: root

    required property ApprovalDialogController controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    component SummaryRow: Item {
        property string label
        property string value
        property string valueKey
        width: parent ? parent.width : 0
        height: 34

        Text {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: parent.label
            textFormat: Text.PlainText
            font: PosText.body.withSize(16).font
            color: PosColor.inkSoft
        }
        Text {
            objectName: parent.valueKey
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, parent.width - 140)
            horizontalAlignment: Text.AlignRight
            text: parent.value
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: PosText.body.withSize(16).withWeight(600).font
            color: PosColor.ink
        }
    }

    PosDialogFrame {
        id: frame
        objectName: "approval-dialog"
        title: "Ask for approval"
        closeLabel: "Close"
        closeKey: "approval-close"
        maxWidth: 860
        closePolicy: Popup.NoAutoClose
        closeAction: () => root.controller.dismiss()
        action: approveButton
        onClosed: root.controller.dismiss()

        Column {
            width: parent.width
            spacing: 18

            Rectangle {
                width: parent.width
                height: summary.implicitHeight + 24
                radius: 12
                color: PosColor.sunken

                Column {
                    id: summary
                    x: 16
                    y: 12
                    width: parent.width - 32

                    SummaryRow {
                        visible: root.controller.askedBy !== ""
                        label: "Asked by"
                        value: root.controller.askedBy
                        valueKey: "approval-asked-by"
                    }
                    SummaryRow {
                        label: "Why"
                        value: root.controller.why
                        valueKey: "approval-why"
                    }
                    SummaryRow {
                        visible: root.controller.amount !== ""
                        label: "Amount"
                        value: root.controller.amount
                        valueKey: "approval-amount"
                    }
                }
            }

            Row {
                width: parent.width
                spacing: 24

                StaffCodeFields {
                    width: (parent.width - parent.spacing) / 2
                    entry: root.controller.entry
                    dialogStyle: true
                    pickerLabel: "Approver"
                }

                StaffCodeKeypad {
                    width: (parent.width - parent.spacing) / 2
                    entry: root.controller.entry
                    showAction: false
                    actionLabel: "Approve"
                    busyLabel: "Approving…"
                }
            }
        }
    }

    Component {
        id: approveButton

        StaffCodeAction {
            height: 72
            width: 240
            kind: "success"
            entry: root.controller.entry
            actionLabel: "Approve"
            busyLabel: "Approving…"
        }
    }
}
