import QtQuick
import Vantrel

Item {
    id: root
    width: 1440
    height: 900

    property string look: "orvikClassic"
    readonly property var style: Orvik.styleForLook(look)
    property var taps: []
    function tap(what) { taps = taps.concat([what]) }

    OrvikSaleGround {
        anchors.fill: parent
        style: root.style
    }

    OrvikStatusView {
        objectName: "orvik-status"
        x: 12; y: 12; width: 1416; height: 40
        style: root.style
        lead: Orvik.leadFor(root.style, "High Street", undefined)
        segments: ["Sam Patel", "Till No 2"]
        printer: "Printer On"
        printerOn: true
        date: "03/03/2025"
        time: "08:05"
        training: true
    }

    OrvikQuantityRow {
        id: quantityRow
        x: 12; y: 64; width: 840; height: 44
        style: root.style
        quantity: 2
        customer: Rectangle { color: "white"; border.color: "#9FB6CC"; radius: root.style.classic ? 0 : 10 }
        productField: OrvikFieldBackground { style: root.style; focused: true }
    }

    OrvikLinesCard {
        objectName: "orvik-lines"
        x: 12; y: 120; width: 840; height: 520
        style: root.style
        footer: Component {
            Column {
                OrvikPaidRow { width: parent.width; style: root.style; label: "Cash paid"; amount: "£5.00"; removeAction: () => root.tap("remove") }
                OrvikPaidRow { width: parent.width; style: root.style; label: "Card paid"; amount: "£2.00" }
            }
        }
        Column {
            width: parent.width
            OrvikLineRow {
                objectName: "orvik-line-1"; width: parent.width; style: root.style
                quantity: "2"; name: "Semi-skimmed milk 2 pints"; unitPrice: "£1.45"; total: "£2.90"
                plusAction: () => root.tap("plus"); minusAction: () => root.tap("minus")
                promoted: true; showOfferTag: true; note: "2 for £2.50 · Save £0.40"
            }
            OrvikLineRow {
                objectName: "orvik-line-2"; width: parent.width; style: root.style; odd: true
                quantity: "1"; name: "Sourdough loaf"; unitPrice: "£3.20"; total: "£3.20"
                plusAction: () => root.tap("plus")
                selected: true
            }
            OrvikLineRow {
                objectName: "orvik-line-3"; width: parent.width; style: root.style
                quantity: "1"; name: "Loose tomatoes"; unitPrice: ""; total: ""
                needsPrice: true
            }
            OrvikLineRow {
                objectName: "orvik-line-4"; width: parent.width; style: root.style; odd: true
                quantity: "3"; name: "Paracetamol 16 pack"; unitPrice: "£0.89"; total: "£2.67"
                overLimit: true; voided: true
            }
            OrvikLineRow {
                objectName: "orvik-cash-line"; width: parent.width; style: root.style
                quantity: "1"; name: "Paid out · Window cleaner"; unitPrice: "£12.00"; total: "£12.00"
                colour: "#C0392B"
            }
        }
    }

    OrvikTotalsView {
        objectName: "orvik-totals"
        x: 12; y: 652; width: 840; height: 236
        style: root.style
        totalPence: 1250
        changePence: 0
        itemCount: 7
        tenderedPence: 700
        leftToPayPence: 550
    }

    OrvikDepartmentGrid {
        objectName: "department-keys"
        x: 864; y: 64; width: 564; height: 300
        style: root.style
        departments: [
            { id: "dairy", name: "Dairy" }, { id: "bakery", name: "Bakery" },
            { id: "grocery", name: "Grocery", colour: "#FFE08A" }, { id: "drinks", name: "Drinks", colour: "#2A62B8" },
            { id: "news", name: "News" }, { id: "tobacco", name: "Tobacco" }
        ]
        pickAction: id => root.tap("dept:" + id)
    }

    // Single keys stand in line with the grids' keys, inside the same margin.
    Row {
        x: 870; y: 376; spacing: 10
        Repeater {
            model: [
                { id: "a1", y: 0, action: "no-sale" }, { id: "a2", y: 0, action: "exit", label: "Sign out" },
                { id: "a3", y: 1, action: "paid-out", label: "Paid out" }, { id: "a4", y: 1, action: "hold-recall" }
            ]
            OrvikActionKey {
                required property var modelData
                objectName: "key-" + modelData.id
                width: 130.5; height: 90
                style: root.style
                item: modelData
                heldSales: true
                action: () => root.tap(modelData.id)
            }
        }
    }

    OrvikKeypad {
        objectName: "keypad"
        x: 864; y: 478; width: 280; height: 410
        style: root.style
        keyAction: id => root.tap("pad:" + id)
    }

    Column {
        x: 1148; y: 484; spacing: 10
        Repeater {
            model: [{ kind: "cash", label: "Cash" }, { kind: "card", label: "Card" }, { kind: "voucher", label: "Gift voucher" }]
            OrvikKey {
                id: pay
                required property var modelData
                objectName: "key-pay-" + modelData.kind
                width: 274; height: 88
                style: root.style
                kind: modelData.kind
                action: () => root.tap(modelData.kind)
                OrvikPayFace {
                    anchors.fill: parent
                    anchors.margins: 8
                    style: root.style
                    kind: pay.modelData.kind
                    label: pay.modelData.label
                    ink: pay.ink
                    wordsShadowed: pay.wordsShadowed
                    wordsShadowColour: pay.wordsShadowColour
                }
            }
        }
        Row {
            spacing: 10
            OrvikNoteKey { objectName: "key-note-10"; width: 132; height: 104; style: root.style; amountPence: 1000; action: () => root.tap("note10") }
            OrvikNoteKey { objectName: "key-note-250"; width: 132; height: 104; style: root.style; amountPence: 250 }
        }
    }
}
