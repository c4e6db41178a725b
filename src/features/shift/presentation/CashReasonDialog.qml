// The paid in / paid out reason picker: the amount, then one tile per reason
// (or the supplier row). A shop without a list for the kind is answered at
// once with the empty answer.
import QtQuick
import Vantrel
import Vantrel.Shift

Item {
    id: root

    required property CashReasonPicker controller
    function open() {
        frame.open()
        root.controller.shown()
    }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
        function onRowsChanged() { root.controller.shown() }
    }

    PosDialogFrame {
        id: frame
        objectName: "cash-reason"
        title: root.controller.title
        titleSize: 38
        maxWidth: 780
        closeAction: () => root.controller.dismiss()
        onClosed: root.controller.dismiss()

        Column {
            width: parent.width
            spacing: 10

            Item {
                objectName: "cash-reason-amount"
                width: parent.width
                height: 48

                Text {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Amount"
                    textFormat: Text.PlainText
                    font: PosText.body.withWeight(600).font
                    color: PosColor.inkSoft
                }

                Text {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.controller.amountText
                    textFormat: Text.PlainText
                    font: PosText.mono(PosColor.ink, 28, 700).font
                    color: root.controller.paidOut ? PosColor.bad : PosColor.good
                }
            }

            Repeater {
                model: root.controller.rows

                PosCard {
                    id: tile
                    required property var modelData
                    required property int index
                    objectName: modelData.key
                    width: parent.width
                    height: 72
                    action: () => root.controller.pick(tile.index)

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        text: tile.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: PosText.body.withSize(19).withWeight(600).font
                        color: PosColor.ink
                    }
                }
            }
        }
    }
}
