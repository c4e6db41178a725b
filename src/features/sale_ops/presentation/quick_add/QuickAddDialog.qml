// "Add product": a product the till does not know, added on the spot. The
// barcode and the proposed PLU on the left with the name and how it is sold;
// the category, the price, VAT and the ID check on the right; under them,
// once the barcode was checked, what the catalogues found. A tap outside
// does not close it, and nothing closes it while it saves.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.ProductCheck
import Vantrel.SaleOps

Item {
    id: root

    required property QuickAddDialogController controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    PosDialogFrame {
        id: frame
        objectName: "quick-add-dialog"
        title: "Add product"
        subtitle: "Product not in till"
        maxWidth: 916
        closePolicy: Popup.NoAutoClose
        closeKey: "pf-close"
        closeAction: () => root.controller.dismiss()
        action: saveButton
        headerAction: checkHeader

        Column {
            width: parent.width
            spacing: 12

            Text {
                objectName: "pf-hint"
                visible: text !== ""
                width: parent.width
                text: root.controller.hint
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignRight
                font: PosText.body.withSize(15).withWeight(600).font
                color: PosColor.warn
            }

            PosNote {
                objectName: "pf-error"
                visible: root.controller.error !== ""
                width: parent.width
                failure: true
                text: root.controller.error
            }

            Row {
                width: parent.width
                spacing: 24

                Column {
                    id: left
                    width: (parent.width - 24) / 2
                    spacing: 0

                    Row {
                        width: parent.width
                        spacing: 12

                        PosField {
                            width: parent.width - 24 - 124 - 76
                            label: "Barcode"
                            PosTextInput {
                                objectName: "pf-barcode"
                                width: parent.width
                                height: 56
                                readOnly: root.controller.barcodeLocked
                                enabled: !root.controller.barcodeLocked
                                text: root.controller.barcode
                                inputMethodHints: Qt.ImhDigitsOnly
                                onTextEdited: root.controller.barcode = text
                                onActiveFocusChanged: if (activeFocus) selectAll()
                                onAccepted: nameBox.forceActiveFocus()
                            }
                        }
                        PosField {
                            width: 124
                            label: "PLU"
                            PosTextInput {
                                objectName: "pf-plu"
                                width: parent.width
                                height: 56
                                readOnly: !root.controller.pluEditing
                                enabled: root.controller.pluEditing
                                maximumLength: 6
                                inputMethodHints: Qt.ImhDigitsOnly
                                validator: RegularExpressionValidator { regularExpression: /\d{0,6}/ }
                                text: root.controller.plu
                                font: PosText.mono(PosColor.ink, 18, 600).font
                                onTextEdited: root.controller.setPlu(text)
                                onEnabledChanged: if (enabled) { forceActiveFocus(); selectAll() }
                            }
                        }
                        PosField {
                            width: 76
                            label: " "
                            PosButton {
                                objectName: "pf-plu-edit"
                                kind: "outline"
                                width: parent.width
                                height: 56
                                padding: 8
                                label: "Edit"
                                action: root.controller.pluEditable && !root.controller.pluEditing
                                        ? () => root.controller.editPlu() : null
                            }
                        }
                    }

                    PosNote {
                        objectName: "pf-plu-warning"
                        visible: root.controller.pluWarning !== ""
                        width: parent.width
                        text: root.controller.pluWarning
                    }
                    Item { width: 1; height: 12; visible: root.controller.pluWarning !== "" }

                    PosField {
                        width: parent.width
                        label: "Name"
                        PosTextInput {
                            id: nameBox
                            objectName: "pf-name"
                            width: parent.width
                            height: 56
                            maximumLength: 200
                            hint: root.controller.nameHint
                            text: root.controller.name
                            onTextEdited: root.controller.name = text
                            Component.onCompleted: if (root.controller.nameFirst) forceActiveFocus()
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
                                    selected: !root.controller.weighed
                                    action: () => root.controller.pickSoldBy(false)
                                }
                                PosChoiceChip {
                                    objectName: "pf-sold-weight"
                                    label: "By weight"
                                    selected: root.controller.weighed
                                    action: () => root.controller.pickSoldBy(true)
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
                                hint: "0"
                                inputMethodHints: root.controller.weighed ? Qt.ImhFormattedNumbersOnly : Qt.ImhDigitsOnly
                                text: root.controller.stock
                                onTextEdited: {
                                    root.controller.stock = text
                                    if (text !== root.controller.stock) text = root.controller.stock
                                }
                                onActiveFocusChanged: if (activeFocus) selectAll()
                                onAccepted: priceBox.forceActiveFocus()
                                suffix: Component {
                                    Text {
                                        objectName: "pf-stock-unit"
                                        text: root.controller.stockSuffix
                                        font: PosText.body.withSize(15).font
                                        color: PosColor.inkSoft
                                    }
                                }
                            }
                        }
                    }
                }

                Column {
                    width: (parent.width - 24) / 2
                    spacing: 0

                    PosField {
                        visible: root.controller.departments.length > 0
                        width: parent.width
                        label: "Department"
                        PosSelect {
                            objectName: "pf-department"
                            width: parent.width
                            height: 56
                            value: root.controller.departmentChoice
                            items: root.controller.departmentItems
                            hint: "Select department"
                            choose: id => root.controller.chooseDepartment(id)
                        }
                    }

                    PosField {
                        width: parent.width
                        label: "Category"
                        PosSelect {
                            objectName: "pf-category"
                            width: parent.width
                            height: 56
                            value: root.controller.categoryId
                            items: root.controller.categories
                            hint: "Choose category"
                            searchAbove: 8
                            choose: id => root.controller.chooseCategory(id)
                        }
                    }

                    Row {
                        width: parent.width
                        spacing: 12

                        PosField {
                            width: parent.width - 12 - 180
                            label: root.controller.priceLabel
                            PosTextInput {
                                id: priceBox
                                objectName: "pf-price"
                                width: parent.width
                                height: 56
                                hint: root.controller.priceHint
                                inputMethodHints: Qt.ImhDigitsOnly
                                validator: RegularExpressionValidator { regularExpression: /\d{0,8}/ }
                                text: root.controller.price
                                onTextEdited: root.controller.price = text
                                onAccepted: root.controller.save()
                            }
                        }
                        PosField {
                            width: 180
                            label: "VAT"
                            PosSelect {
                                objectName: "pf-vat"
                                // What the box shows: the VAT percent, or "–" until a category is chosen.
                                property string text: root.controller.vat
                                width: parent.width
                                height: 56
                                value: null
                                hint: text
                                items: root.controller.vatChoices
                                choose: root.controller.choosing ? null : code => root.controller.chooseVat(code)
                            }
                        }
                    }

                    Text {
                        objectName: "pf-price-shown"
                        width: parent.width
                        text: root.controller.priceShown
                        textFormat: Text.PlainText
                        font: PosText.mono(PosColor.inkSoft, 16, 600).font
                        color: PosColor.inkSoft
                    }
                    Text {
                        objectName: "pf-price-note"
                        visible: text !== ""
                        width: parent.width
                        text: root.controller.priceNote
                        textFormat: Text.PlainText
                        font: PosText.mono(PosColor.inkSoft, 16, 600).font
                        color: PosColor.inkSoft
                    }
                    Item { width: 1; height: 12 }

                    PosField {
                        width: parent.width
                        label: "ID check"
                        gap: 0
                        Column {
                            objectName: "pf-id-check-box"
                            width: parent.width
                            TapHandler { onTapped: root.controller.toggleAgeChips() }
                            Text {
                                objectName: "pf-id-check"
                                width: parent.width
                                text: root.controller.idCheck
                                textFormat: Text.PlainText
                                wrapMode: Text.WordWrap
                                font: PosText.body.withSize(17).withWeight(600).font
                                color: PosColor.ink
                            }
                            Text {
                                objectName: "pf-id-check-source"
                                width: parent.width
                                text: root.controller.idCheckSource
                                textFormat: Text.PlainText
                                wrapMode: Text.WordWrap
                                font: PosText.body.withSize(14).font
                                color: PosColor.inkSoft
                            }
                        }
                    }

                    Column {
                        visible: root.controller.ageChipsOpen
                        width: parent.width
                        spacing: 8
                        topPadding: 8
                        Text {
                            text: "ID check override, this product only"
                            textFormat: Text.PlainText
                            font: PosText.body.withSize(14).withWeight(600).font
                            color: PosColor.inkSoft
                        }
                        Flow {
                            width: parent.width
                            spacing: 8
                            Repeater {
                                model: [["rule", "Category rule"], ["none", "None"], ["18", "Challenge 25"],
                                        ["decline09", "Decline 09"], ["16", "16+"]]
                                PosChoiceChip {
                                    required property var modelData
                                    objectName: "pf-age-" + modelData[0]
                                    label: modelData[1]
                                    action: () => root.controller.chooseAge(modelData[0])
                                }
                            }
                        }
                    }
                }
            }

            CheckResultsGrid {
                visible: root.controller.results.columns !== undefined
                width: parent.width
                results: root.controller.results
                canvasHeight: root.height
                take: (side, rowKey) => root.controller.takeResult(side, rowKey)
                useAll: side => root.controller.useAllFrom(side)
            }
        }
    }

    Component {
        id: checkHeader

        Row {
            spacing: 12
            PosStatusChip {
                objectName: "pf-check-chip"
                anchors.verticalCenter: parent.verticalCenter
                visible: text !== ""
                text: root.controller.chip
                tone: root.controller.chipTone
            }
            CheckButton {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.controller.canCheck
                model: root.controller.checkButton
            }
        }
    }

    Component {
        id: saveButton

        PosButton {
            objectName: "pf-save"
            kind: "primary"
            height: 72
            icon: "check"
            label: root.controller.saveLabel
            action: root.controller.canSave ? () => root.controller.save() : null
        }
    }
}
