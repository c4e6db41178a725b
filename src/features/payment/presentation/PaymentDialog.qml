// The "Take payment" window over the payment controller: what is left to
// pay, the tenders taken, the cash handed over and its change on the left;
// the keypad and the cash, voucher and card buttons on the right.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Payment

Item {
    id: root

    required property PaymentDialogController controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    PosDialogFrame {
        id: frame
        title: "Take payment"
        maxWidth: 1040
        closePolicy: Popup.NoAutoClose
        showClose: root.controller.closeShown
        closeAction: () => root.controller.close()

        Row {
            objectName: "payment-dialog"
            width: parent.width
            spacing: 28

            Column {
                id: leftSide
                width: (parent.width - 28) * 0.52
                spacing: 14

                Text {
                    objectName: "pay-caption"
                    text: root.controller.caption.toUpperCase()
                    textFormat: Text.PlainText
                    font: PosText.label.withSize(16).font
                    color: PosText.label.color
                }
                Text {
                    objectName: "left-to-pay"
                    text: root.controller.leftText
                    textFormat: Text.PlainText
                    font: PosText.mono(PosColor.ink, 52, 700).font
                    color: PosColor.ink
                }

                // A slot of fixed height for the tenders taken, so that the
                // keys under it stay where staff's hands know them after a
                // part payment; past two rows the list scrolls to the newest.
                ListView {
                    id: tenderList
                    objectName: "pay-tenders"
                    width: leftSide.width
                    height: 2 * 44
                    clip: true
                    interactive: contentHeight > height
                    boundsBehavior: Flickable.StopAtBounds
                    model: root.controller.tenders
                    onCountChanged: Qt.callLater(tenderList.positionViewAtEnd)

                    delegate: Item {
                        id: tenderRow
                        required property var modelData
                        required property int index
                        width: tenderList.width
                        height: 44

                        Text {
                            objectName: "paid-label-" + tenderRow.index
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            text: tenderRow.modelData.label
                            textFormat: Text.PlainText
                            font: PosText.body.font
                            color: PosText.body.color
                        }
                        Text {
                            anchors.right: remover.left
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: tenderRow.modelData.amount
                            textFormat: Text.PlainText
                            font: PosText.mono(PosColor.ink, 22, 600).font
                            color: PosColor.ink
                        }
                        Item {
                            id: remover
                            anchors.right: parent.right
                            width: 44
                            height: 44

                            PosButton {
                                objectName: "remove-tender-" + tenderRow.index
                                anchors.fill: parent
                                visible: tenderRow.modelData.removable
                                kind: "outline"
                                icon: "close"
                                padding: 0
                                action: root.controller.busy ? null : () => root.controller.remove(tenderRow.index)
                                PosToolTip { text: "Remove" }
                            }
                        }
                    }
                }

                Column {
                    visible: !root.controller.shortfall
                    width: leftSide.width
                    spacing: 10

                    Text {
                        text: "Cash handed over".toUpperCase()
                        textFormat: Text.PlainText
                        font: PosText.label.withSize(16).font
                        color: PosText.label.color
                    }
                    Rectangle {
                        width: parent.width
                        height: 64
                        radius: 12
                        color: PosColor.sunken
                        border.color: PosColor.line

                        Text {
                            objectName: "pay-keyed"
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.controller.keyedText
                            textFormat: Text.PlainText
                            font: PosText.mono(PosColor.ink, 30, 700).font
                            color: PosColor.ink
                        }
                    }
                    Item {
                        objectName: "pay-info-slot"
                        width: parent.width
                        height: 48

                        Text {
                            objectName: "pay-left-note"
                            visible: root.controller.leftNoteShown
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width
                            text: root.controller.leftNote
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: PosText.body.font
                            color: PosText.muted.color
                        }
                        PosAmountRow {
                            objectName: "pay-change"
                            visible: root.controller.changeShown
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width
                            total: true
                            color: PosColor.good
                            label: "Change"
                            amount: root.controller.changeText
                        }
                    }

                    PosButton {
                        objectName: "pay-exact"
                        width: parent.width
                        height: 64
                        kind: "cash"
                        label: "Exact"
                        action: root.controller.quickEnabled ? () => root.controller.exact() : null
                    }
                    Row {
                        width: parent.width
                        spacing: 10

                        Repeater {
                            model: root.controller.noteKeys

                            CashNoteKey {
                                required property var modelData
                                objectName: modelData.name
                                width: (leftSide.width - 30) / 4
                                height: 80
                                amountPence: modelData.pence
                                label: modelData.label
                                action: root.controller.quickEnabled ? () => root.controller.note(modelData.pence) : null
                            }
                        }
                    }
                }

                ShortChangeNote {
                    visible: root.controller.shortfall
                    width: leftSide.width
                    text: root.controller.shortText
                    topUp: () => root.controller.topUp()
                    takeLess: () => root.controller.takeLess()
                    goAhead: () => root.controller.goAhead()
                }

                PosNote {
                    objectName: "pay-error"
                    visible: root.controller.error !== ""
                    width: leftSide.width
                    failure: true
                    text: root.controller.error
                }
            }

            Column {
                id: rightSide
                width: (parent.width - 28) * 0.48
                spacing: 12

                PosKeypad {
                    width: rightSide.width
                    money: true
                    doubleZero: true
                    keyHeight: 68
                    keyAction: digits => root.controller.key(digits)
                    backspaceAction: () => root.controller.backspace()
                }

                PosButton {
                    objectName: "pay-cash"
                    width: rightSide.width
                    height: 76
                    kind: "cash"
                    label: "Cash"
                    action: root.controller.cashEnabled ? () => root.controller.cash() : null
                }

                Row {
                    width: rightSide.width
                    spacing: 12
                    readonly property real share: (width - (root.controller.voucherShown ? 12 : 0)) / (root.controller.voucherShown ? 5 : 3)

                    PosButton {
                        objectName: "pay-voucher"
                        visible: root.controller.voucherShown
                        width: parent.share * 2
                        height: 76
                        kind: "voucher"
                        label: root.controller.voucherName
                        action: root.controller.voucherEnabled ? () => root.controller.voucher() : null
                    }
                    PosButton {
                        objectName: "pay-card"
                        width: parent.share * 3
                        height: 76
                        kind: "primary"
                        icon: "credit_card"
                        label: root.controller.cardLabel
                        action: root.controller.cardEnabled ? () => root.controller.card() : null
                    }
                }
            }
        }
    }
}
