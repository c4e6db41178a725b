// The running till's screens in a window of their own, as the app root shows
// them: the route's screen with its controller, swapped when the route moves.
#pragma once

#include <QByteArray>

inline const QByteArray kTillWindowQml = R"(
import QtQuick
import Vantrel.App
Item {
    id: root
    required property PosApp app
    width: 1440; height: 900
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
)";
