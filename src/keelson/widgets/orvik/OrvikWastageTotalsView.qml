// The totals block while wastage is recorded: the value of the wasted goods
// and how many items they are.
import QtQuick
import Vantrel

OrvikTotalsFrame {
    id: totals

    property string value
    property int itemCount: 0

    leftHalf: OrvikTotalsHalf {
        style: totals.style
        label: "WASTAGE"
        value: totals.value
        valueColour: "#8A5A12"
        valueKey: "wastage-value"
    }

    rightHalf: OrvikTotalsHalf {
        style: totals.style
        label: " "
        rows: [{ label: "Total items", value: String(totals.itemCount), key: "wastage-items" }]
    }
}
