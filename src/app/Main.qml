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

        // The routed screen inside its close gate, which tells the window's
        // close guard whether this screen may close. No gate while the till
        // is not running, so a close request then simply quits.
        Loader {
            id: gated
            objectName: "route-gate"
            anchors.fill: parent
            active: window.start.running && window.start.app !== null
            sourceComponent: TillCloseGate {
                objectName: "till-close-gate"
                mayClose: window.start.app ? window.start.app.mayClose : true

                Loader {
                    id: screen
                    objectName: "route-screen"
                    anchors.fill: parent
                    source: window.start.app ? window.start.app.screen : ""
                    onLoaded: {
                        if (item.hasOwnProperty("title")) item.title = Qt.binding(() => window.start.app ? window.start.app.screenTitle : "")
                        if (item.hasOwnProperty("path")) item.path = Qt.binding(() => window.start.app ? window.start.app.location : "")
                        if (item.hasOwnProperty("controller")) item.controller = Qt.binding(() => window.start.app ? window.start.app.controller : null)
                    }
                }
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
