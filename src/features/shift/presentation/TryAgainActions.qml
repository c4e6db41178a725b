// What a count screen shows when its figures could not be read: the failure,
// then "Close" and "Try again".
import QtQuick
import Vantrel

Column {
    id: panel

    property string message
    property var closeAction: null
    property var retryAction: null
    property string keyPrefix

    PosNote {
        objectName: panel.keyPrefix + "-note"
        width: panel.width
        failure: true
        text: panel.message
    }

    Item {
        width: 1
        height: 120
    }

    Item {
        width: panel.width
        height: 64

        PosButton {
            objectName: panel.keyPrefix + "-close"
            anchors.left: parent.left
            width: 240
            height: 64
            kind: "destructive"
            label: "Close"
            action: panel.closeAction
        }

        PosButton {
            objectName: panel.keyPrefix + "-retry"
            anchors.right: parent.right
            width: 240
            height: 64
            kind: "primary"
            label: "Try again"
            action: panel.retryAction
        }
    }
}
