// The totals block of the orvik looks (and of the standard look, plainly):
// the sale's total beside what is left to pay or the change, the item count
// and what was handed over; the wasted goods' value while wastage is recorded.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Item {
    id: holder

    required property var style
    required property OrvikCounter counter

    readonly property var figures: counter.totals

    objectName: "orvik-totals"

    OrvikTotalsView {
        anchors.fill: parent
        visible: !holder.figures.wastage
        style: holder.style
        totalPence: holder.figures.total || 0
        changePence: holder.figures.change || 0
        itemCount: holder.figures.items || 0
        tenderedPence: holder.figures.tendered || 0
        leftToPayPence: holder.figures.left
    }
    OrvikWastageTotalsView {
        anchors.fill: parent
        visible: holder.figures.wastage === true
        style: holder.style
        value: holder.figures.value || ""
        itemCount: holder.figures.items || 0
    }
}
