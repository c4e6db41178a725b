// The product check of a barcode the shop lacks: while no code is being
// checked, a barcode box and the message line; then "Add product", filled
// with what was found, with the catalogues' results under it once checked.
// A tap outside does not close it, and nothing closes it while it saves.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.ProductCheck

Item {
    id: root

    required property ProductCheckDialogState controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    PosDialogFrame {
        id: frame
        objectName: "product-check-dialog"
        title: root.controller.hasDraft ? "Add product" : "Product check"
        subtitle: root.controller.notInTill ? "Product not in till" : ""
        maxWidth: 916
        closePolicy: Popup.NoAutoClose
        closeKey: root.controller.hasDraft ? "pf-close" : "dialog-close"
        closeEnabled: !root.controller.saving
        closeAction: () => root.controller.close()
        action: root.controller.hasDraft ? saveButton : null
        headerAction: root.controller.hasDraft ? checkHeader : null

        Item {
            width: parent.width
            implicitHeight: root.controller.hasDraft ? form.implicitHeight : waiting.implicitHeight

            Keys.onPressed: event => {
                if (root.controller.keyDown(event.text, event.key === Qt.Key_Return || event.key === Qt.Key_Enter,
                                            event.isAutoRepeat))
                    event.accepted = true
            }

            Column {
                id: waiting
                visible: !root.controller.hasDraft
                width: parent.width
                spacing: 12

                PosField {
                    width: parent.width
                    label: "Barcode"
                    PosTextInput {
                        objectName: "product-check-barcode"
                        width: parent.width
                        height: 56
                        hint: "Scan or type the barcode"
                        inputMethodHints: Qt.ImhDigitsOnly
                        text: root.controller.code
                        onTextEdited: root.controller.code = text
                        onAccepted: {
                            selectAll()
                            root.controller.enterBarcode(text)
                        }
                        Component.onCompleted: if (!root.controller.hasDraft) forceActiveFocus()
                    }
                }

                Text {
                    objectName: "product-check-prompt"
                    visible: text !== ""
                    width: parent.width
                    text: root.controller.prompt
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font: PosText.body.withSize(16).withWeight(600).font
                    color: PosColor.bad
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
            }

            Column {
                id: form
                visible: root.controller.hasDraft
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
                    visible: root.controller.prompt !== ""
                    width: parent.width
                    failure: true
                    text: root.controller.prompt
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
                                    inputMethodHints: Qt.ImhDigitsOnly
                                    text: root.controller.code
                                    onTextEdited: root.controller.code = text
                                    onActiveFocusChanged: if (activeFocus) selectAll()
                                }
                            }
                            PosField {
                                width: 124
                                label: "PLU"
                                PosTextInput {
                                    objectName: "pf-plu"
                                    width: parent.width
                                    height: 56
                                    maximumLength: 6
                                    inputMethodHints: Qt.ImhDigitsOnly
                                    validator: RegularExpressionValidator { regularExpression: /\d{0,6}/ }
                                    text: root.controller.plu
                                    font: PosText.mono(PosColor.ink, 18, 600).font
                                    onTextEdited: root.controller.plu = text
                                    onActiveFocusChanged: if (activeFocus) selectAll()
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
                                objectName: "pf-name"
                                width: parent.width
                                height: 56
                                maximumLength: 200
                                text: root.controller.name
                                onTextEdited: root.controller.name = text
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
                                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                                    text: root.controller.stock
                                    onTextEdited: root.controller.stock = text
                                    onActiveFocusChanged: if (activeFocus) selectAll()
                                }
                            }
                        }
                    }

                    Column {
                        width: (parent.width - 24) / 2
                        spacing: 0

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

                        PosField {
                            width: parent.width
                            label: root.controller.priceLabel
                            PosTextInput {
                                objectName: "pf-price"
                                width: parent.width
                                height: 56
                                hint: "0.00"
                                inputMethodHints: Qt.ImhFormattedNumbersOnly
                                text: root.controller.price
                                onTextEdited: root.controller.price = text
                                onActiveFocusChanged: if (activeFocus) selectAll()
                            }
                        }

                        Column {
                            objectName: "pf-online"
                            visible: root.controller.onlineBar.line2 !== undefined
                            width: parent.width
                            spacing: 4
                            Text {
                                objectName: "pf-online-line1"
                                visible: text !== ""
                                width: parent.width
                                text: root.controller.onlineBar.line1 ?? ""
                                textFormat: Text.PlainText
                                wrapMode: Text.WordWrap
                                font: PosText.body.withSize(14).withWeight(600).font
                                color: PosColor.inkSoft
                            }
                            Row {
                                width: parent.width
                                spacing: 12
                                Text {
                                    objectName: "pf-online-line2"
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - 12 - (onlineButton.visible ? onlineButton.width : 0)
                                    text: root.controller.onlineBar.line2 ?? ""
                                    textFormat: Text.PlainText
                                    wrapMode: Text.WordWrap
                                    font: root.controller.onlineBar.big
                                          ? PosText.mono(PosColor.ink, 20, 700).font
                                          : PosText.body.withSize(15).font
                                    color: PosColor.ink
                                }
                                PosButton {
                                    id: onlineButton
                                    objectName: "pf-online-button"
                                    visible: root.controller.onlineBar.button !== undefined
                                    kind: "outline"
                                    height: 48
                                    label: root.controller.onlineBar.button ?? ""
                                    action: root.controller.onlineBar.buttonEnabled
                                            ? () => root.controller.useOnlinePrice() : null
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
            PosButton {
                objectName: "pf-check"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.controller.canCheck
                kind: "outline"
                height: 48
                label: root.controller.checkLabel
                action: () => root.controller.check("online")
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
