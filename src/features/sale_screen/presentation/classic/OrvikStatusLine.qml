// The status line of the orvik looks (and of the standard look, plainly): the
// shop and when the shift started, who is serving, the till number, the
// printer switch, the device lights and the till clock's date and time.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Item {
    id: holder

    required property var style
    required property OrvikCounter counter
    property TillStatus status: null

    readonly property var facts: counter.status

    objectName: "orvik-status"

    OrvikStatusView {
        anchors.fill: parent
        style: holder.style
        lead: holder.facts.lead
        segments: holder.facts.segments
        printer: holder.facts.printer
        printerOn: holder.facts.printerOn
        date: holder.facts.date
        time: holder.facts.time
        training: holder.facts.training
        statusBox: lights.item
    }
    Loader {
        id: lights
        active: holder.status !== null
        sourceComponent: TillStatusBox { status: holder.status }
    }
}
