// After a card was keyed on a card machine the till is not linked to: staff
// say whether the machine approved it.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Payment

Item {
    id: root

    required property CardByHandQuestion controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    PosDialogFrame {
        id: frame
        title: "Was the card approved?"
        maxWidth: 520
        closePolicy: Popup.NoAutoClose
        closeLabel: "Declined"
        closeKey: "card-by-hand-declined"
        closeAction: () => root.controller.declined()
        action: approvedButton

        Column {
            objectName: "card-by-hand-dialog"
            width: parent.width
            spacing: 18

            PosWarning {
                width: parent.width
            }

            CardAmountRow {
                amountText: root.controller.amountText
            }

            Text {
                width: parent.width
                text: "I keyed this amount on the card machine and the card was approved."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: PosText.body.font
                color: PosText.body.color
            }
        }
    }

    Component {
        id: approvedButton

        PosButton {
            objectName: "card-by-hand-approved"
            height: 72
            kind: "success"
            label: "Approved"
            action: () => root.controller.approved()
        }
    }
}
