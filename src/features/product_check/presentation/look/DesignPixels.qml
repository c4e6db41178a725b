// Lays a check dialog out on its design size and draws it scaled to the
// window, never larger than designed, whatever the till's own window fit.
// It fills the space it is given; its children are laid out on the canvas
// (`canvasWidth` × `canvasHeight` design pixels) and read the on-screen
// keyboard's height in design pixels from `keyboardHeight`. Popups of the
// dialog live in the window's overlay, outside this scaling: they take
// `drawScale` as their scale to match the dialog.
import QtQuick
import QtQuick.Window
import Vantrel
import Vantrel.ProductCheck

Item {
    id: root

    property real designWidth: 916
    property real designHeight: 632
    default property alias content: canvas.data

    readonly property var fit: CheckGeometry.fit(width, height, Window.width, Window.height,
                                                 designWidth, designHeight, KeyboardInset.height)
    readonly property real canvasWidth: fit.canvasWidth
    readonly property real canvasHeight: fit.canvasHeight
    readonly property real keyboardHeight: fit.keyboardHeight
    readonly property real drawScale: fit.dialogScale

    Item {
        id: canvas
        objectName: "design-canvas"
        x: 0
        y: 0
        width: root.fit.canvasWidth
        height: root.fit.canvasHeight
        transformOrigin: Item.TopLeft
        scale: root.fit.extraScale
    }
}
