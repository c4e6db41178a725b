// The lines table of the orvik looks: every live line of the sale, then its
// paid ins and outs, under the column headings; the wastage strip above them
// while wastage is recorded, and the pack limit, the offer and the payments
// already taken below them.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

OrvikLinesCard {
    id: card

    required property OrvikCounter counter

    readonly property var rows: counter.lineRows
    readonly property var cash: counter.cashRows
    readonly property var paid: counter.paidRows
    readonly property var limitShown: counter.limit.max !== undefined
    readonly property var nudgeShown: counter.nudge.dealType !== undefined
    property int shownCount: 0
    // The row last brought into view for the selection.
    property string shownRow: ""

    wastageStrip: counter.wastage ? strip : null
    footer: limitShown || nudgeShown || paid.length > 0 ? foot : null

    // A new line brings the end of the list into view at once; a row picked
    // elsewhere (the arrow keys, the line keys) is scrolled into view, a few
    // rows ahead while the cashier steps through them.
    Connections {
        target: card.counter
        function onSaleChanged() {
            const count = card.counter.lineRows.length
            const grew = count > card.shownCount
            card.shownCount = count
            const row = card.counter.selectedRowId
            const moved = row !== card.shownRow
            card.shownRow = row
            if (grew) Qt.callLater(list.placeAtEnd)
            else if (moved && row !== "") list.showLine(row, card.counter.rowIds)
        }
    }

    DraggableLines {
        id: list
        objectName: "orvik-lines"
        anchors.fill: parent
        model: card.rows.length + card.cash.length
        // The last row's foot on the list's foot: rows laid out on the way
        // can differ from the list's estimate, so the end is placed twice.
        function placeAtEnd() {
            list.positionViewAtEnd()
            list.contentY = Math.max(list.originY, list.originY + list.contentHeight - list.height)
        }
        delegate: Loader {
            id: rowLoader
            required property int index
            width: ListView.view.width
            sourceComponent: index < card.rows.length ? lineRow : cashRow
            Component {
                id: lineRow
                OrvikLineRow {
                    readonly property var line: card.rows[rowLoader.index]
                    objectName: "orvik-line-" + line.id
                    style: card.style
                    quantity: line.quantity
                    name: line.name
                    unitPrice: line.price
                    total: line.total
                    note: line.note
                    noteColour: line.noteColour
                    promoted: line.promoted
                    reduced: line.reduced
                    showOfferTag: line.badgeShown
                    offerKind: line.badge
                    needsPrice: line.waiting
                    overLimit: line.overLimit
                    selected: line.selected
                    odd: line.odd
                    tapAction: () => card.counter.tapLine(line.id)
                    plusAction: line.steppable ? () => card.counter.stepLine(line.id, 1) : null
                    minusAction: line.canFewer ? () => card.counter.stepLine(line.id, -1) : null
                }
            }
            Component {
                id: cashRow
                OrvikLineRow {
                    readonly property int cashIndex: rowLoader.index - card.rows.length
                    readonly property var line: card.cash[cashIndex]
                    objectName: line.key
                    style: card.style
                    quantity: "1"
                    name: line.name
                    unitPrice: line.amount
                    total: line.amount
                    colour: line.paidOut ? "#C62828" : "#0F1B2E"
                    selected: line.selected
                    odd: line.odd
                    tapAction: line.tappable ? () => card.counter.tapCashLine(cashIndex) : null
                }
            }
        }
    }

    Component {
        id: strip
        OrvikWastageStrip {
            style: card.style
            itemCount: card.counter.itemCount
            stopAction: () => card.counter.stopWastage()
        }
    }

    Component {
        id: foot
        Column {
            LimitBar {
                visible: card.limitShown
                width: parent.width
                productName: card.counter.limit.label || ""
                limit: card.counter.limit.max || 1
                size: 18
            }
            OfferBar {
                visible: card.nudgeShown
                width: parent.width
                deal: card.counter.nudge.dealType || ""
                detail: card.counter.nudge.dealLabel || ""
                step: card.counter.nudge.nextStep || ""
                kind: card.counter.nudge.badge !== undefined ? card.counter.nudge.badge : OfferKinds.promotion
                size: 18
            }
            Repeater {
                model: card.paid
                OrvikPaidRow {
                    required property var modelData
                    required property int index
                    objectName: modelData.key
                    width: parent.width
                    style: card.style
                    label: modelData.words
                    amount: modelData.amount
                    removeAction: modelData.removable ? () => card.counter.removePaid(index) : null
                }
            }
        }
    }
}
