// The card the price check shows for one of the shop's own products: the
// header with the check key, "Close" and "Save and close"; the product's
// boxes (barcode, PLU, name, how it is sold, stock count, price) and its VAT,
// category and ID check; under them, once a check ran, what the catalogues
// found beside the product's own values. Every box asks for the approval to
// edit before its first change.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.ProductCheck

Item {
    id: root

    required property PriceCheckProductState card
    // The dialog's controller; the card speaks to it through its own host.
    property QtObject check

    objectName: "price-check-product"
    implicitHeight: body.implicitHeight

    // A guarded box: the first focus asks for the approval to edit.
    function guard(box) {
        if (box.activeFocus && !root.card.editing) root.card.beginEdit()
    }

    Column {
        id: body
        width: parent.width
        spacing: 12

        Row {
            width: parent.width
            spacing: 12

            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - headerKeys.width - 12
                text: root.card.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: PosText.body.withSize(24).withWeight(700).font
                color: PosColor.ink
            }
            Row {
                id: headerKeys
                spacing: 12
                PosStatusChip {
                    objectName: "pf-check-chip"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: text !== ""
                    text: root.card.chip
                    tone: root.card.chipTone
                }
                CheckButton {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.card.checksAvailable
                    model: root.card.checkButton
                }
                PosButton {
                    objectName: "pf-close"
                    kind: "outline"
                    height: 56
                    label: "Close"
                    action: () => root.card.close()
                }
                PosButton {
                    objectName: "pf-save"
                    kind: "primary"
                    height: 56
                    icon: "check"
                    label: root.card.saveLabel
                    action: root.card.canSave ? () => root.card.save() : null
                }
            }
        }

        PosNote {
            objectName: "pf-error"
            visible: root.card.error !== ""
            width: parent.width
            failure: true
            text: root.card.error
        }

        Row {
            width: parent.width
            spacing: 24

            Column {
                width: (parent.width - 24) / 2
                spacing: 0

                Row {
                    width: parent.width
                    spacing: 12
                    PosField {
                        width: parent.width - 12 - 124
                        label: "Barcode"
                        PosTextInput {
                            objectName: "pf-barcode"
                            width: parent.width
                            height: 56
                            readOnly: true
                            hint: root.card.barcodeHint
                            text: root.card.barcode
                        }
                    }
                    PosField {
                        width: 124
                        label: "PLU"
                        PosTextInput {
                            objectName: "pf-plu"
                            width: parent.width
                            height: 56
                            readOnly: !root.card.editable
                            maximumLength: 6
                            inputMethodHints: Qt.ImhDigitsOnly
                            validator: RegularExpressionValidator { regularExpression: /\d{0,6}/ }
                            text: root.card.plu
                            font: PosText.mono(PosColor.ink, 18, 600).font
                            onActiveFocusChanged: {
                                if (activeFocus) selectAll()
                                root.guard(this)
                            }
                            onTextEdited: root.card.plu = text
                        }
                    }
                }

                PosNote {
                    objectName: "pf-plu-warning"
                    visible: root.card.pluWarning !== ""
                    width: parent.width
                    text: root.card.pluWarning
                }
                Item { width: 1; height: 12; visible: root.card.pluWarning !== "" }

                PosField {
                    width: parent.width
                    label: "Name"
                    PosTextInput {
                        objectName: "pf-name"
                        width: parent.width
                        height: 56
                        readOnly: !root.card.editable
                        maximumLength: 200
                        text: root.card.name
                        onActiveFocusChanged: root.guard(this)
                        onTextEdited: root.card.name = text
                    }
                }

                Row {
                    width: parent.width
                    spacing: 12
                    PosField {
                        width: parent.width - 12 - 150
                        label: "Sold by"
                        gap: 0
                        Row {
                            spacing: 8
                            PosChoiceChip {
                                objectName: "pf-sold-item"
                                label: "By the item"
                                selected: !root.card.weighed
                                action: root.card.canPickSoldBy ? () => root.card.pickSoldBy(false) : null
                            }
                            PosChoiceChip {
                                objectName: "pf-sold-weight"
                                label: "By weight"
                                selected: root.card.weighed
                                action: root.card.canPickSoldBy ? () => root.card.pickSoldBy(true) : null
                            }
                        }
                    }
                    PosField {
                        width: 150
                        label: "Stock count"
                        PosTextInput {
                            objectName: "pf-stock"
                            width: parent.width
                            height: 56
                            readOnly: !root.card.editable
                            inputMethodHints: root.card.weighed ? Qt.ImhFormattedNumbersOnly : Qt.ImhDigitsOnly
                            text: root.card.stock
                            onActiveFocusChanged: {
                                if (activeFocus) selectAll()
                                root.guard(this)
                            }
                            onTextEdited: root.card.stock = text
                        }
                    }
                }
            }

            Column {
                width: (parent.width - 24) / 2
                spacing: 0

                PosField {
                    width: parent.width
                    label: root.card.priceLabel
                    PosTextInput {
                        objectName: "pf-price"
                        width: parent.width
                        height: 56
                        readOnly: !root.card.editable
                        inputMethodHints: Qt.ImhDigitsOnly
                        text: root.card.price
                        font: PosText.mono(PosColor.ink, 20, 600).font
                        onActiveFocusChanged: {
                            if (activeFocus) selectAll()
                            root.guard(this)
                        }
                        onTextEdited: {
                            root.card.price = text
                            if (text !== root.card.price) text = root.card.price
                        }
                        onAccepted: root.card.save()
                    }
                }
                Text {
                    objectName: "pf-pack-note"
                    visible: text !== ""
                    width: parent.width
                    text: root.card.packNote
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font: PosText.body.withSize(15).font
                    color: PosColor.inkSoft
                }
                Text {
                    objectName: "pf-price-note"
                    visible: text !== ""
                    width: parent.width
                    text: root.card.priceNote
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font: PosText.mono(PosColor.inkSoft, 16, 600).font
                    color: PosColor.inkSoft
                }
                Item { width: 1; height: 12 }

                Repeater {
                    model: [["pf-vat-value", "VAT", root.card.vat],
                            ["pf-category-value", "Category", root.card.category],
                            ["pf-age-value", "ID check", root.card.idCheck]]
                    Row {
                        required property var modelData
                        width: parent.width
                        height: 36
                        Text {
                            width: 140
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData[1]
                            textFormat: Text.PlainText
                            font: PosText.body.withSize(15).withWeight(600).font
                            color: PosColor.inkSoft
                        }
                        Text {
                            objectName: modelData[0]
                            width: parent.width - 140
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData[2] !== "" ? modelData[2] : "–"
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: PosText.body.withSize(17).withWeight(600).font
                            color: PosColor.ink
                        }
                    }
                }
            }
        }

        CheckResultsGrid {
            visible: root.card.results.columns !== undefined
            width: parent.width
            results: root.card.results
            canvasHeight: root.Window.height
            take: (side, rowKey) => root.card.takeResult(side, rowKey)
            useAll: side => root.card.useAll(side)
        }
    }
}
