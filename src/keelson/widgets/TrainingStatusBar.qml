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

    Component.onCompleted: bar.controller.shown()
    // The controller may already be gone with its training.
    Component.onDestruction: if (bar.controller) bar.controller.hidden()
}
