// The thin bar under every screen of a training: the plain status line with
// the "TRAINING MODE" pill.
import QtQuick
import Vantrel
import Vantrel.App

Item {
    id: bar

    required property TrainingBar controller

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
}
