// The big totals of the sale: TOTAL beside LEFT TO PAY while money is owed,
// else beside CHANGE, with the item count and what was tendered.
import QtQuick
import Vantrel

OrvikTotalsFrame {
    id: totals

    property real totalPence: 0
    property real changePence: 0
    property int itemCount: 0
    property real tenderedPence: 0
    // Given while money is still owed; undefined otherwise.
    property var leftToPayPence: undefined

    readonly property var texts: Orvik.totals(style, totalPence, changePence, itemCount, tenderedPence, leftToPayPence)

    leftHalf: OrvikTotalsHalf {
        style: totals.style
        label: totals.texts.totalLabel
        value: totals.texts.total
        valueKey: "total-value"
        rowRoom: 2
    }

    rightHalf: OrvikTotalsHalf {
        style: totals.style
        label: totals.texts.rightLabel
        value: totals.texts.right
        valueColour: "#E3120C"
        valueKey: totals.texts.change ? "change-due" : "left-to-pay"
        rows: [
            { label: "Total items", value: totals.texts.items, key: "total-items" },
            { label: "Tendered", value: totals.texts.tendered, key: "tendered" }
        ]
    }
}
