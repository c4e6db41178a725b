// The quantity and price dialog of a basket line, over the whole window, or
// for a weighed line not priced from a label the small dialog that can only
// void it. It changes nothing itself: its controller answers, and the dialog
// goes away. A tap outside it does not close it.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Item {
    id: root

    required property QuantityDialogController controller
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

    Loader {
        anchors.centerIn: parent
        sourceComponent: root.controller.weighedOnly ? weighedLine : quantityAndPrice
    }

    Component {
        id: quantityAndPrice
        LineDialogFrame {
            id: frame
            roomWidth: root.width
            roomHeight: root.height
            onKeyPressed: key => root.controller.key(key)
            onBackspacePressed: root.controller.backspace()

            title: Item {
                height: 48
                Row {
                    id: heading
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    Text {
                        objectName: "line-title"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, frame.width - 64 - 12 - (tag.visible ? tag.width + 12 : 0)
                                                       - (editProduct.visible ? editProduct.width + 12 : 0))
                        text: root.controller.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: PosText.h2.font
                        color: PosText.h2.color
                    }
                    OfferTag {
                        id: tag
                        objectName: "line-offer-tag"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: root.controller.hasBadge
                        kind: root.controller.badge
                        size: 14
                    }
                }
                LineEditProductButton {
                    id: editProduct
                    objectName: "line-edit-product"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.controller.canEditProduct
                    action: () => root.controller.editProduct()
                }
            }

            body: Column {
                spacing: 10
                Text {
                    text: "Quantity"
                    textFormat: Text.PlainText
                    font: PosText.label.font
                    color: PosText.label.color
                }
                Row {
                    spacing: 12
                    LineStep {
                        objectName: "line-qty-minus"
                        icon: "remove"
                        tooltip: "One less"
                        action: () => root.controller.step(-1)
                    }
                    LineField {
                        objectName: "line-qty-field"
                        width: 240
                        height: 86
                        text: root.controller.quantityText
                        active: root.controller.quantityActive
                        action: root.controller.addAgain ? null : () => root.controller.tapQuantity()
                    }
                    LineStep {
                        objectName: "line-qty-plus"
                        icon: "add"
                        tooltip: "One more"
                        action: () => root.controller.step(1)
                    }
                }
                Column {
                    visible: root.controller.canPrice
                    spacing: 10
                    Text {
                        objectName: "line-price-label"
                        text: root.controller.priceLabel
                        textFormat: Text.PlainText
                        font: PosText.label.font
                        color: PosText.label.color
                    }
                    LineField {
                        objectName: "line-price-field"
                        width: 442
                        height: 86
                        text: root.controller.priceText
                        active: root.controller.priceActive
                        action: () => root.controller.tapPrice()
                    }
                    LineTick {
                        objectName: "line-price-each-tick"
                        width: 442
                        visible: root.controller.showEachTick
                        label: "Price each"
                        ticked: root.controller.eachTicked
                        action: () => root.controller.tickPriceEach()
                    }
                    Text {
                        objectName: "line-price-was"
                        visible: root.controller.priceProblem === "" && root.controller.wasText !== ""
                        text: root.controller.wasText
                        textFormat: Text.PlainText
                        font: PosText.body.withSize(17).font
                        color: PosColor.muted
                    }
                    Text {
                        objectName: "line-price-problem"
                        visible: root.controller.priceProblem !== ""
                        width: 442
                        wrapMode: Text.WordWrap
                        text: root.controller.priceProblem
                        textFormat: Text.PlainText
                        font: PosText.body.withSize(17).withWeight(600).font
                        color: PosColor.bad
                    }
                }
                LimitBar {
                    objectName: "line-limit"
                    visible: root.controller.atLimit
                    width: 442
                    productName: root.controller.limitName
                    limit: root.controller.limitMax
                }
                OfferBar {
                    objectName: "line-offer-bar"
                    visible: root.controller.showNudge && !root.controller.addAgain
                    width: 442
                    deal: root.controller.nudgeDeal
                    detail: root.controller.nudgeDetail
                    step: root.controller.nudgeStep
                    done: root.controller.nudgeDone
                    kind: root.controller.nudgeKind
                }
            }

            actions: Row {
                spacing: 16
                LineCloseButton {
                    action: () => root.controller.close()
                }
                LineVoidButton {
                    objectName: "line-void-quantity"
                    visible: !root.controller.addAgain
                    label: "Void quantity"
                    action: () => root.controller.voidUnits()
                }
            }

            primary: PosButton {
                objectName: "apply-line"
                width: 396
                height: 77
                kind: "primary"
                label: root.controller.mainLabel
                action: root.controller.mainEnabled ? () => root.controller.apply() : null
            }
        }
    }

    Component {
        id: weighedLine
        Rectangle {
            objectName: "line-dialog"
            width: Math.min(560, root.width - 48)
            height: weighedColumn.implicitHeight + 64
            radius: 20
            color: PosColor.surface
            Column {
                id: weighedColumn
                anchors.fill: parent
                anchors.margins: 32
                spacing: 24
                Text {
                    objectName: "line-title"
                    width: parent.width
                    text: root.controller.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: PosText.h2.font
                    color: PosText.h2.color
                }
                Row {
                    width: parent.width
                    spacing: 16
                    LineCloseButton {
                        id: weighedClose
                        action: () => root.controller.close()
                    }
                    LineVoidButton {
                        objectName: "line-void-line"
                        width: parent.width - weighedClose.width - 16
                        label: "Void line"
                        action: () => root.controller.voidWhole()
                    }
                }
            }
        }
    }
}
