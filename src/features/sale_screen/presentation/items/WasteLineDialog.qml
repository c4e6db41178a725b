// The wastage line dialog: the quantity of a counted line (each change goes
// to the basket at once) or the weight of a weighed one, and the reason, a
// tapped chip or a typed text. Closing keeps the quantity changes made and
// leaves the reason as it was. A tap outside does not close it.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Item {
    id: root

    required property WasteLineDialogController controller
    function open() { visible = true }

    anchors.fill: parent
    visible: false

    Connections {
        target: root.controller
    }

    Rectangle {
        anchors.fill: parent
        color: "#80000000"
        MouseArea { anchors.fill: parent }
    }

    Rectangle {
        id: dialog
        objectName: "waste-line-dialog"
        anchors.centerIn: parent
        width: Math.min(960, root.width - 48)
        height: Math.min(content.implicitHeight + 56, root.height - 48)
        radius: 20
        color: PosColor.surface

        Flickable {
            anchors.fill: parent
            anchors.margins: 28
            anchors.leftMargin: 32
            anchors.rightMargin: 32
            contentHeight: content.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: content
                width: parent.width
                spacing: 18

                Item {
                    width: parent.width
                    height: 48
                    Text {
                        objectName: "waste-title"
                        anchors.left: parent.left
                        anchors.right: price.left
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.controller.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: PosText.h2.font
                        color: PosText.h2.color
                    }
                    Text {
                        id: price
                        objectName: "waste-price"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.controller.priceText
                        textFormat: Text.PlainText
                        font: PosText.total.withSize(24).withWeight(700).font
                        color: PosColor.ink
                    }
                }

                Row {
                    width: parent.width
                    spacing: 32

                    Column {
                        id: left
                        width: root.controller.weighed ? parent.width : parent.width - 396 - 32
                        spacing: 12

                        PosLabel { text: root.controller.weighed ? "Weight" : "Quantity" }
                        Row {
                            visible: !root.controller.weighed
                            spacing: 12
                            LineStep {
                                objectName: "waste-qty-minus"
                                icon: "remove"
                                tooltip: "One less"
                                size: 72
                                action: () => root.controller.step(-1)
                            }
                            LineField {
                                objectName: "waste-qty-field"
                                width: 200
                                height: 72
                                text: root.controller.quantityText
                                active: true
                            }
                            LineStep {
                                objectName: "waste-qty-plus"
                                icon: "add"
                                tooltip: "One more"
                                size: 72
                                action: () => root.controller.step(1)
                            }
                        }
                        LineField {
                            objectName: "waste-weight"
                            visible: root.controller.weighed
                            width: 240
                            height: 72
                            text: root.controller.weightText
                        }

                        Item {
                            width: 1
                            height: 56
                            visible: root.controller.face === WasteLineDialogController.Face.loading
                        }
                        PosLabel {
                            visible: root.controller.face === WasteLineDialogController.Face.chips
                            text: "Reason"
                        }
                        PosReasonChipGrid {
                            visible: root.controller.face === WasteLineDialogController.Face.chips
                            width: parent.width
                            columns: root.controller.weighed ? 3 : 2
                            chipHeight: 64
                            spacing: 12
                            fontSize: 18
                            keyPrefix: "waste-reason"
                            items: root.controller.chips
                            selected: root.controller.marked === undefined ? null : root.controller.marked
                            choose: value => root.controller.choose(value === null ? root.controller.marked : value)
                        }
                        PosField {
                            visible: root.controller.face === WasteLineDialogController.Face.typed
                            width: parent.width
                            label: "Reason"
                            PosTextInput {
                                objectName: "waste-reason-typed"
                                width: parent.width
                                height: 56
                                maximumLength: 200
                                text: root.controller.typed
                                onTextEdited: root.controller.typed = text
                            }
                        }
                    }

                    PosKeypad {
                        objectName: "waste-keypad"
                        visible: !root.controller.weighed
                        width: 396
                        keyHeight: 66
                        keyAction: key => root.controller.key(key)
                        backspaceAction: () => root.controller.key("del")
                        clearAction: () => root.controller.key("clear")
                    }
                }

                Row {
                    anchors.right: parent.right
                    spacing: 16
                    PosButton {
                        objectName: "waste-close"
                        kind: "destructive"
                        width: 140
                        height: 77
                        label: "Close"
                        action: () => root.controller.close()
                    }
                    PosButton {
                        objectName: "waste-apply"
                        visible: root.controller.face === WasteLineDialogController.Face.typed
                        width: 396
                        height: 77
                        label: "Apply"
                        action: root.controller.canApply ? () => root.controller.apply() : null
                    }
                }
            }
        }
    }
}
