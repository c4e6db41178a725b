// The till window: one design-size stage scaled to fit the window.
import QtQuick
import QtQuick.Window
import Vantrel
import Vantrel.App

Window {
    id: window
    objectName: "till-window"
    title: "Vantrel"
    width: 1440
    height: 900
    visible: true
    color: PosColor.canvas

    Item {
        id: stage
        objectName: "stage"
        width: WindowFitter.designWidth
        height: WindowFitter.designHeight
        anchors.centerIn: parent
        scale: WindowFitter.scaleFor(window.width, window.height)
    }
}
