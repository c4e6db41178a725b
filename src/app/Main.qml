// The till window: one design-size stage scaled to fit the window, showing
// the screen the session calls for, or the start-up error screen.
import QtQuick
import QtQuick.Window
import Vantrel
import Vantrel.App
import Vantrel.Support

Window {
    id: window
    objectName: "till-window"
    title: "Vantrel"
    width: 1440
    height: 900
    visible: true
    color: PosColor.canvas

    required property TillStart start

    Component {
        id: updateRow
        UpdateRow { controller: window.start.updates }
    }

    Item {
        id: stage
        objectName: "stage"
        width: WindowFitter.designWidth
        height: WindowFitter.designHeight
        anchors.centerIn: parent
        scale: WindowFitter.scaleFor(window.width, window.height)

        // The routed screen inside its close gate, which tells the window's
        // close guard whether this screen may close, inside the frames every
        // screen has: the update gate and the remote-support strip. No gate
        // while the till is not running, so a close request then simply quits.
        Loader {
            id: gated
            objectName: "route-gate"
            anchors.fill: parent
            active: window.start.running && window.start.app !== null
            sourceComponent: UpdateGate {
                controller: window.start.updates

                RemoteSupportStrip {
                    anchors.fill: parent
                    controller: window.start.remoteSupport

                    TillCloseGate {
                        objectName: "till-close-gate"
                        anchors.fill: parent
                        mayClose: window.start.app ? window.start.app.mayClose : true

                        // The on-screen keyboard over every screen and dialog
                        // when the layout in force asks for touch input.
                        TouchInputHost {
                            anchors.fill: parent
                            inputMode: window.start.app ? window.start.app.inputMode : "keyboard"

                            Loader {
                                id: screen
                                objectName: "route-screen"
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.top: parent.top
                                anchors.bottom: trainingBar.top

                                // A screen's controller is one of its required properties,
                                // so it is handed over as the screen is made.
                                function show() {
                                    const app = window.start.app
                                    if (!app) return
                                    if (app.controller)
                                        setSource(app.screen, { controller: app.controller })
                                    else
                                        setSource(app.screen, { title: app.screenTitle, path: app.location })
                                }

                                Component.onCompleted: show()
                                // The sign-in screen shows the update line under its form.
                                onLoaded: if (item && item.hasOwnProperty("updateFooter")) item.updateFooter = updateRow
                                Connections {
                                    target: window.start.app
                                    function onScreenChanged() { screen.show() }
                                }
                                // A training's screens, or the till's own back after one.
                                Connections {
                                    target: window.start
                                    function onScreensSwapped() { screen.show() }
                                }
                            }

                            // The full-screen dialogs show the bar themselves.
                            Binding {
                                target: TrainingShown
                                property: "bar"
                                value: window.start.trainingBar
                            }

                            // Under every screen of a training.
                            Loader {
                                id: trainingBar
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                height: active ? 24 : 0
                                active: window.start.trainingBar !== null
                                sourceComponent: TrainingStatusBar { controller: window.start.trainingBar }
                            }
                        }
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
