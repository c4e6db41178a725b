// The signed-in person's profile: who they are, how the till's link to the
// cloud stands, and "Lock till". A tap outside closes it.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Item {
    id: root

    required property TillProfile controller
    // Tells the opener how it ended: true for "Lock till", else undefined.
    signal answered(var result)
    function open() { frame.open() }

    anchors.fill: parent

    PosDialogFrame {
        id: frame
        objectName: "profile-dialog"
        title: root.controller.title
        subtitle: root.controller.subtitle
        maxWidth: 440
        closeLabel: "Close"
        action: lockButton
        onFinished: result => {
            if (result === true) root.controller.lock()
            root.controller.dialogDone()
            root.answered(result)
        }

        PosCard {
            objectName: "profile-connection"
            width: parent.width
            action: root.controller.canSwitchLink ? () => root.controller.switchLink() : null
            Row {
                width: parent.width
                spacing: 12
                PosIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: root.controller.connectionIcon
                    size: 28
                    color: root.controller.connectionWaiting ? PosColor.caution : PosColor.good
                }
                Text {
                    objectName: "profile-connection-text"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 40
                    text: root.controller.connectionText
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font: PosText.body.font
                    color: PosText.body.color
                }
            }
        }
    }

    Component {
        id: lockButton
        PosButton {
            objectName: "profile-lock"
            kind: "primary"
            height: 72
            icon: "lock"
            label: "Lock till"
            action: () => frame.finish(true)
        }
    }
}
