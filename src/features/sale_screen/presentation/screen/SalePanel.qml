// The sale panel: the title and item count, the note of a multiplier, the
// lines of the sale (newest shown as it arrives), and the amounts with the
// Charge button. Compact below 520 high: no Subtotal or VAT rows.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.SaleScreen

Rectangle {
    id: panel

    required property SaleScreenController controller
    property bool showCharge: true
    property bool atLeftEdge: false
    property real chargeHeight: 72

    readonly property bool compact: height < 520

    color: panel.controller.wastage ? PosColor.cautionWash : PosColor.white

    Rectangle {
        width: 1
        height: parent.height
        x: panel.atLeftEdge ? parent.width - 1 : 0
        color: PosColor.divider
    }

    Column {
        id: head
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: panel.compact ? 12 : 20
        spacing: 8

        Item {
            width: parent.width
            height: Math.max(title.implicitHeight, count.implicitHeight)

            Text {
                id: title
                objectName: "sale-panel-title"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: panel.controller.title
                textFormat: Text.PlainText
                color: panel.controller.wastage ? PosColor.amberInk : PosColor.ink
                font.family: PosText.h2.family
                font.pixelSize: 22
                font.weight: Font.Bold
            }

            PosButton {
                id: stop
                objectName: "wastage-stop"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                height: 40
                visible: panel.controller.wastage
                kind: "outline"
                label: "Stop"
                fontSize: 18
                action: function () { panel.controller.stopWastageTapped() }
            }

            Text {
                id: count
                objectName: "sale-item-count"
                anchors.right: stop.visible ? stop.left : parent.right
                anchors.rightMargin: stop.visible ? 12 : 0
                anchors.verticalCenter: parent.verticalCenter
                text: panel.controller.itemCount
                textFormat: Text.PlainText
                color: PosColor.muted
                font.family: PosText.body.family
                font.pixelSize: 16
            }
        }

        PosNote {
            objectName: "pending-quantity"
            width: parent.width
            visible: panel.controller.pendingNote !== ""
            text: panel.controller.pendingNote
        }
    }

    Rectangle {
        id: topRule
        anchors.top: head.bottom
        anchors.topMargin: panel.compact ? 8 : 12
        width: parent.width
        height: 1
        color: PosColor.divider
    }

    DraggableLines {
        id: list
        objectName: "sale-lines"
        anchors.top: topRule.bottom
        anchors.bottom: bars.top
        anchors.left: parent.left
        anchors.right: parent.right
        topMargin: 6
        bottomMargin: 6
        model: panel.controller.lines
        // The model inserts, removes and updates rows in place, so the list
        // keeps its place and its rows' items as the sale changes.
        delegate: SaleLineRow {
            required property int index
            width: list.width
            controller: panel.controller
            divided: index < list.count - 1
        }

        // The newest line is shown at once, with no slide: the next scan may
        // come before a slide would end. The list then stays at its end while
        // the panel around it settles (a bar appearing under it, a row growing),
        // until staff drag it.
        property bool keepsEnd: false
        property bool placing: false

        function showEnd() {
            list.keepsEnd = true
            list.placeAtEnd()
        }

        function placeAtEnd() {
            if (list.count === 0 || list.placing) return
            list.placing = true
            // Lays the rows out up to the last one, then takes in the margin under it.
            list.positionViewAtEnd()
            list.contentY = Math.max(list.originY - list.topMargin,
                                     list.originY + list.contentHeight + list.bottomMargin - list.height)
            list.placing = false
        }

        onMovementStarted: list.keepsEnd = false
        onHeightChanged: if (list.keepsEnd) list.placeAtEnd()
        onContentHeightChanged: if (list.keepsEnd) list.placeAtEnd()
    }

    Connections {
        target: panel.controller
        function onLineAdded() { list.showEnd() }
        // A line picked elsewhere (the arrow keys, the line keys) is brought into view.
        function onLineSelected(id, ids) {
            list.keepsEnd = false
            list.showLine(id, ids)
        }
    }

    PosEmptyState {
        anchors.fill: list
        visible: panel.controller.lineCount === 0
        icon: panel.controller.wastage ? "delete" : "shopping_cart"
        title: panel.controller.emptyTitle
        message: panel.controller.emptyMessage
    }

    Column {
        id: bars
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bottomRule.top
        anchors.bottomMargin: visible ? 8 : 0
        visible: !panel.controller.wastage && (panel.controller.limitShown || panel.controller.offerShown)
        spacing: 6

        LimitBar {
            width: parent.width
            visible: panel.controller.limitShown
            productName: panel.controller.limitName
            limit: panel.controller.limitMax
            size: 16
        }
        OfferBar {
            width: parent.width
            visible: panel.controller.offerShown
            deal: panel.controller.offerDeal
            detail: panel.controller.offerDetail
            step: panel.controller.offerStep
            done: panel.controller.offerDone
            size: 16
        }
    }

    Rectangle {
        id: bottomRule
        anchors.bottom: foot.top
        anchors.bottomMargin: 12
        width: parent.width
        height: 1
        color: PosColor.divider
    }

    Column {
        id: foot
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: panel.compact ? 12 : 20
        spacing: 4

        Rectangle {
            objectName: "sale-ended"
            width: parent.width
            height: visible ? ended.implicitHeight + 24 : 0
            visible: panel.controller.endedShown && !panel.controller.wastage
            radius: 12
            color: PosColor.goodWash

            Column {
                id: ended
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 2

                PosAmountRow {
                    width: parent.width
                    label: panel.controller.endedTotalLabel
                    amount: panel.controller.endedTotal
                }
                PosAmountRow {
                    width: parent.width
                    label: "Tendered"
                    amount: panel.controller.endedTendered
                }
                Item {
                    width: parent.width
                    height: changeDue.implicitHeight

                    Text {
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: panel.controller.changeLabel
                        textFormat: Text.PlainText
                        color: PosColor.good
                        font.family: PosText.body.family
                        font.pixelSize: 18
                        font.weight: Font.DemiBold
                    }
                    Text {
                        id: changeDue
                        objectName: "change-due"
                        anchors.right: parent.right
                        text: panel.controller.change
                        textFormat: Text.PlainText
                        color: PosColor.good
                        font.family: PosText.mono().family
                        font.pixelSize: 34
                        font.weight: Font.Bold
                    }
                }
            }
        }
        Item { width: 1; height: 4; visible: panel.controller.endedShown && !panel.controller.wastage }

        PosAmountRow {
            objectName: "basket-subtotal"
            width: parent.width
            visible: !panel.compact && !panel.controller.wastage
            label: "Subtotal"
            amount: panel.controller.subtotal
        }
        PosAmountRow {
            objectName: "basket-savings"
            width: parent.width
            visible: panel.controller.savings !== "" && !panel.controller.wastage
            label: "You saved"
            amount: panel.controller.savings
            color: PosColor.good
        }
        PosAmountRow {
            objectName: "basket-discount"
            width: parent.width
            visible: panel.controller.discount !== "" && !panel.controller.wastage
            label: panel.controller.discountLabel
            amount: panel.controller.discount
        }
        PosAmountRow {
            objectName: "basket-vat"
            width: parent.width
            visible: !panel.compact && !panel.controller.wastage
            label: "VAT included"
            amount: panel.controller.vat
        }
        PosAmountRow {
            objectName: "basket-total"
            width: parent.width
            visible: !panel.controller.wastage
            total: true
            label: "Total"
            amount: panel.controller.total
        }
        Item { width: 1; height: 8; visible: panel.showCharge || panel.controller.wastage }
        PosButton {
            objectName: "record-wastage"
            width: parent.width
            height: panel.compact ? 56 : panel.chargeHeight
            visible: panel.controller.wastage
            enabled: panel.controller.chargeEnabled
            opacity: panel.controller.wasteReady ? 1 : 0.45
            label: "Record wastage"
            icon: "delete"
            fontSize: 18
            action: function () { panel.controller.recordWastageTapped() }
        }
        PosButton {
            objectName: "charge-button"
            width: parent.width
            height: panel.compact ? 56 : panel.chargeHeight
            visible: panel.showCharge && !panel.controller.wastage
            enabled: panel.controller.chargeEnabled
            label: panel.controller.charge
            icon: "payments"
            fontSize: 18
            action: function () { panel.controller.chargeTapped() }
        }
    }
}
