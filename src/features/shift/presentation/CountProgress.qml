// A count screen's thin progress bar, filled to the step reached.
import QtQuick
import Vantrel
import Vantrel.Shift

Rectangle {
    id: bar

    property int step: 0
    property int steps: 0

    objectName: "close-progress"
    implicitWidth: 930
    height: 6
    radius: 3
    color: PosColor.sunken

    Rectangle {
        width: bar.width * CountLooks.progressFill(bar.step, bar.steps)
        height: bar.height
        radius: bar.radius
        color: PosColor.ink
    }
}
