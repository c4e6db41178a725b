// The running till's screens in a window of their own, as the app root shows
// them: the route's screen with its controller, swapped when the route moves,
// under the on-screen keyboard of a touch till.
#pragma once

#include <QByteArray>

inline const QByteArray kTillWindowQml = R"(
import QtQuick
import Vantrel
import Vantrel.App
Item {
    id: root
    required property PosApp app
    width: 1440; height: 900
    TouchInputHost {
    anchors.fill: parent
    inputMode: root.app.inputMode
    Loader {
        id: screen
        anchors.fill: parent
        function show() {
            if (root.app.controller) setSource(root.app.screen, { controller: root.app.controller })
        }
        Component.onCompleted: show()
        Connections {
            target: root.app
            function onScreenChanged() { screen.show() }
        }
    }
    }
}
)";
