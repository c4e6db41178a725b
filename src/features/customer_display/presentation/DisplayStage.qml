// The frame of every display screen: the screen is laid out on the design
// canvas (1280 or 1024 wide, as tall as the monitor's proportions make it)
// and scaled to fill the window exactly.
import QtQuick
import Vantrel.CustomerDisplay

Item {
    id: stage

    default property alias content: canvas.data
    readonly property string shape: fit.shape
    readonly property int designWidth: fit.designWidth
    readonly property int designHeight: fit.designHeight


    DisplayStageFit {
        id: fit
        windowWidth: stage.width
        windowHeight: stage.height
    }

    Item {
        id: canvas
        objectName: "display-canvas"
        width: fit.designWidth
        height: fit.designHeight
        transform: Scale {
            xScale: fit.scaleX
            yScale: fit.scaleY
        }
    }
}
