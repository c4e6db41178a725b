// The thin bar under every screen of a training: the plain status line with
// the "TRAINING MODE" pill. Its controller gives the line's parts (lead,
// segments, printer, date, time, training) and hears `shown()` and
// `hidden()`, so the shop clock is moved on only while a bar is up.
import QtQuick
import Vantrel

Item {
    id: bar

    required property QtObject controller

    objectName: "training-bar"
    height: 24

    OrvikStatusView {
        anchors.fill: parent
        style: ({ classic: false, modern: false, plain: true })
        lead: bar.controller.lead
        segments: bar.controller.segments
        printer: bar.controller.printer
        printerOn: bar.controller.printerOn
        date: bar.controller.date
        time: bar.controller.time
        training: bar.controller.training
    }

    // The controller told that this bar is up, told again when it goes: the
    // binding that gave it may turn to none before the bar itself goes.
    property QtObject shownTo: null

    function showTo(to) {
        if (bar.shownTo === to)
            return
        if (bar.shownTo)
            bar.shownTo.hidden()
        bar.shownTo = to
        if (to)
            to.shown()
    }

    onControllerChanged: bar.showTo(bar.controller)
    Component.onCompleted: bar.showTo(bar.controller)
    Component.onDestruction: bar.showTo(null)
}
