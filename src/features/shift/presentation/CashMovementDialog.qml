// The cash movement dialog: what is paid in, paid out, dropped to the safe or
// topped up, with its reason, supplier or can number on the left and the
// keypad on the right. Every text and flag comes from the controller.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Shift

Item {
    id: root

    required property CashMovementController controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
        function onReferenceFocus(focused) {
            const field = root.controller.safeDrop ? canField : invoiceField
            if (!field) return
            if (focused) {
                field.forceActiveFocus()
                field.cursorPosition = field.text.length
            } else {
                field.focus = false
            }
        }
    }

    PosDialogFrame {
        id: frame
        objectName: "cash-movement"
        title: root.controller.title
        titleSize: 34
        maxWidth: 1000
        closePolicy: Popup.NoAutoClose
        closeKey: "dialog-close"
        closeEnabled: root.controller.closeEnabled
        closeAction: () => root.controller.dismiss()
        action: mainButton
        onOpened: if (root.controller.safeDrop) canField.forceActiveFocus()

        Row {
            width: parent.width
            spacing: 24

            Column {
                id: left
                width: parent.width - pad.width - parent.spacing
                height: Math.max(368, implicitHeight)
                spacing: 14

                // --- Safe drop: the can number and the amount ---
                SafeDropBox {
                    objectName: "cash-can-box"
                    visible: root.controller.safeDrop
                    width: left.width
                    label: "Can number"
                    marked: root.controller.padOnReference
                    tapAction: () => canField.forceActiveFocus()

                    TextInput {
                        id: canField
                        objectName: root.controller.safeDrop ? "cash-reference" : ""
                        anchors.fill: parent
                        anchors.leftMargin: 18
                        anchors.rightMargin: 18
                        verticalAlignment: TextInput.AlignVCenter
                        text: root.controller.reference
                        maximumLength: 60
                        validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                        inputMethodHints: Qt.ImhDigitsOnly
                        font: PosText.mono(PosColor.ink, 28, 700).font
                        color: PosColor.ink
                        onTextEdited: root.controller.setReference(text)
                        onActiveFocusChanged: if (activeFocus) root.controller.padToReference()
                        Keys.onReturnPressed: root.controller.main()
                        Keys.onEnterPressed: root.controller.main()
                    }
                }

                SafeDropBox {
                    objectName: "cash-amount-box"
                    visible: root.controller.safeDrop
                    width: left.width
                    label: "Amount"
                    marked: !root.controller.padOnReference
                    tapAction: () => root.controller.tapAmount()

                    Text {
                        anchors.right: parent.right
                        anchors.rightMargin: 18
                        anchors.verticalCenter: parent.verticalCenter
                        objectName: root.controller.safeDrop ? "cash-amount" : ""
                        text: root.controller.amountText
                        textFormat: Text.PlainText
                        font: PosText.mono(PosColor.ink, 30, 700).font
                        color: PosColor.ink
                    }
                }

                // --- Paid in and out: the reasons ---
                Text {
                    visible: chips.count > 0
                    text: "Reason"
                    textFormat: Text.PlainText
                    font: PosText.body.withSize(15).withWeight(600).font
                    color: PosColor.inkSoft
                }

                Grid {
                    id: chipGrid
                    visible: chips.count > 0
                    width: left.width
                    columns: 2
                    rowSpacing: 12
                    columnSpacing: 12

                    Repeater {
                        id: chips
                        model: root.controller.choices

                        PosReasonChip {
                            required property var modelData
                            objectName: modelData.key
                            width: (chipGrid.width - chipGrid.columnSpacing) / 2
                            wordsWidth: width - 32
                            minHeight: 64
                            fontSize: 19
                            label: modelData.name
                            selected: modelData.picked
                            canChoose: !root.controller.saving
                            onTapped: root.controller.pick(modelData.id)
                        }
                    }
                }

                PosField {
                    visible: root.controller.typedReasonShown
                    width: left.width
                    label: "Reason"

                    PosTextInput {
                        objectName: "cash-reason-typed"
                        width: left.width
                        height: 56
                        maximumLength: 200
                        text: root.controller.typedReason
                        onTextEdited: root.controller.setTypedReason(text)
                    }
                }

                // --- A supplier paid against an invoice ---
                PosField {
                    visible: root.controller.supplierMode
                    width: left.width
                    label: "Supplier"
                    z: 2

                    Row {
                        width: left.width
                        spacing: 10

                        PosTextInput {
                            id: supplierField
                            objectName: "cash-supplier"
                            width: parent.width - newSupplier.width - parent.spacing
                            height: 56
                            maximumLength: 120
                            text: root.controller.supplierText
                            suffix: Component {
                                PosIcon { name: "expand_more"; size: 24; color: PosColor.inkSoft }
                            }
                            onTextEdited: root.controller.setSupplierText(text)
                            onActiveFocusChanged: root.controller.showOffers(activeFocus)
                            Keys.onReturnPressed: root.controller.pickSupplier(offerList.currentIndex)
                            Keys.onEnterPressed: root.controller.pickSupplier(offerList.currentIndex)
                            Keys.onDownPressed: offerList.incrementCurrentIndex()
                            Keys.onUpPressed: offerList.decrementCurrentIndex()

                            Rectangle {
                                objectName: "supplier-offers"
                                visible: root.controller.offersShown
                                y: parent.height + 4
                                width: parent.width
                                height: Math.min(240, offerList.contentHeight)
                                radius: 10
                                color: PosColor.surface
                                border.color: PosColor.line
                                clip: true

                                ListView {
                                    id: offerList
                                    anchors.fill: parent
                                    model: root.controller.supplierOffers
                                    currentIndex: 0
                                    boundsBehavior: Flickable.StopAtBounds

                                    delegate: PosCard {
                                        id: offer
                                        required property var modelData
                                        required property int index
                                        objectName: modelData.key
                                        width: offerList.width
                                        height: 56
                                        action: () => root.controller.pickSupplier(offer.index)

                                        Text {
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: parent.width
                                            text: offer.modelData.name
                                            textFormat: Text.PlainText
                                            elide: Text.ElideRight
                                            font: PosText.body.withSize(15).withWeight(
                                                      offer.index === offerList.currentIndex ? 700 : 400).font
                                            color: PosColor.ink
                                        }
                                    }
                                }
                            }
                        }

                        PosButton {
                            id: newSupplier
                            objectName: "new-supplier"
                            width: 190
                            height: 56
                            kind: "outline"
                            label: "New supplier"
                            action: root.controller.saving ? null : () => root.controller.askNewSupplier()
                        }
                    }
                }

                PosField {
                    visible: root.controller.supplierMode
                    width: left.width
                    label: "Invoice number"

                    PosTextInput {
                        id: invoiceField
                        objectName: root.controller.supplierMode ? "cash-reference" : ""
                        width: left.width
                        height: 56
                        maximumLength: 60
                        font: PosText.mono(PosColor.ink, 20, 600).font
                        text: root.controller.reference
                        onTextEdited: root.controller.setReference(text)
                        onActiveFocusChanged: if (activeFocus) root.controller.padToReference()
                    }
                }

                PosField {
                    visible: root.controller.noteShown
                    width: left.width
                    label: "Note (optional)"

                    PosTextInput {
                        objectName: "cash-note"
                        width: left.width
                        height: 56
                        maximumLength: 200
                        text: root.controller.note
                        onTextEdited: root.controller.setNote(text)
                    }
                }

                PosNote {
                    objectName: "cash-failure"
                    visible: root.controller.failure !== ""
                    width: left.width
                    failure: true
                    text: root.controller.failure
                }

                // --- The amount, at the foot of the column ---
                SafeDropBox {
                    visible: !root.controller.safeDrop
                    width: left.width
                    marked: !root.controller.padOnReference && root.controller.supplierMode
                    tapAction: () => root.controller.tapAmount()

                    Text {
                        anchors.left: parent.left
                        anchors.leftMargin: 18
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Amount"
                        textFormat: Text.PlainText
                        font: PosText.body.withSize(17).withWeight(600).font
                        color: PosColor.inkSoft
                    }

                    Text {
                        objectName: root.controller.safeDrop ? "" : "cash-amount"
                        anchors.right: parent.right
                        anchors.rightMargin: 18
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.controller.amountText
                        textFormat: Text.PlainText
                        font: PosText.mono(PosColor.ink, 30, 700).font
                        color: PosColor.ink
                    }
                }
            }

            PosKeypad {
                id: pad
                objectName: "cash-keypad"
                width: 380
                keyHeight: 84
                keyAction: digits => root.controller.key(digits)
                backspaceAction: () => root.controller.key("del")
                clearAction: () => root.controller.key("clear")
            }
        }
    }

    Component {
        id: mainButton

        Item {
            implicitHeight: 72

            PosButton {
                objectName: root.controller.mainKey
                anchors.right: parent.right
                width: Math.min(380, parent.width)
                height: 72
                kind: root.controller.mainKind
                label: root.controller.mainLabel
                action: root.controller.mainEnabled ? () => root.controller.main() : null
            }
        }
    }

    // The safe drop's amount, checked before it is recorded.
    PosDialogFrame {
        id: amountCheck
        objectName: "cash-amount-check"
        title: "Is this amount correct?"
        maxWidth: 560
        closePolicy: Popup.NoAutoClose
        closeLabel: "Change"
        closeKey: "count-again"
        closeAction: () => root.controller.answerAmountCheck(false)
        action: checkYes
        visible: root.controller.checkingAmount

        Text {
            objectName: "count-check-amount"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.controller.amountText
            textFormat: Text.PlainText
            font: PosText.mono(PosColor.ink, 40, 700).font
            color: PosColor.ink
        }
    }

    Component {
        id: checkYes

        PosButton {
            objectName: "count-correct"
            height: 72
            kind: "success"
            label: "Yes"
            action: () => root.controller.answerAmountCheck(true)
        }
    }

    Loader {
        anchors.fill: parent
        active: root.controller.newSupplier !== null
        sourceComponent: NewSupplierDialog {
            controller: root.controller.newSupplier
            Component.onCompleted: open()
        }
    }
}
