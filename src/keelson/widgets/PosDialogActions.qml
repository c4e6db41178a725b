// The bottom row of a dialog: the red close button, when it has a close
// action, and the dialog's main action taking the rest of the width.
import QtQuick
import Vantrel

Item {
    id: actions

    property real closeHeight: 72
    property real closeWidth: 150
    // 0: the button's own size.
    property real closeTextSize: 0
    property Component mainAction: null
    // What the close button does; null shows no close button.
    property var closeAction: null
    property string closeLabel: "Close"
    property string closeKey: ""
    property bool closeEnabled: true

    readonly property bool closeShown: typeof closeAction === "function"

    implicitWidth: 480
    implicitHeight: Math.max(closeShown ? closeHeight : 0, main.item ? main.item.implicitHeight : 0)

    PosButton {
        objectName: actions.closeKey !== "" ? actions.closeKey : "dialog-close"
        visible: actions.closeShown
        width: actions.closeWidth
        height: actions.closeHeight
        kind: "destructive"
        label: actions.closeLabel
        fontSize: actions.closeTextSize
        action: actions.closeEnabled ? actions.closeAction : null
    }

    Loader {
        id: main
        x: actions.closeShown ? actions.closeWidth + 10 : 0
        width: actions.width - x
        sourceComponent: actions.mainAction
    }
}
