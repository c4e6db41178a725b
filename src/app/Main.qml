// The till window: one design-size stage scaled to fit the window, showing
// the screen the session calls for, or the start-up error screen.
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

    required property TillStart start

    Item {
        id: stage
        objectName: "stage"
        width: WindowFitter.designWidth
        height: WindowFitter.designHeight
        anchors.centerIn: parent
        scale: WindowFitter.scaleFor(window.width, window.height)

        // The routed screen; the close guard and the idle lock wrap it here.
        Loader {
            id: screen
            objectName: "route-screen"
            anchors.fill: parent
            active: window.start.running && window.start.app !== null
            source: active ? window.start.app.screen : ""
            onLoaded: {
                if (item.hasOwnProperty("title")) item.title = Qt.binding(() => window.start.app.screenTitle)
                if (item.hasOwnProperty("path")) item.path = Qt.binding(() => window.start.app.location)
                if (item.hasOwnProperty("controller")) item.controller = Qt.binding(() => window.start.app.controller)
            }
        }

        StartupError {
            anchors.fill: parent
            visible: window.start.failed
            message: window.start.message
            onRetry: window.start.retry()
        }
    }
}
