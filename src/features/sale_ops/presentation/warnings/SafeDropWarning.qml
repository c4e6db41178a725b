// "Take cash to the safe now": "Safe drop" answers yes, "Close" or a tap
// outside answers no; in its first moment a tap does neither. It leaves the
// keyboard and the scanner with the sale behind it.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.SaleOps

Item {
    id: root

    required property SafeDropWarningController controller
    function open() { frame.open() }

    anchors.fill: parent
    readonly property bool leavesKeysBehind: true

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    PosDialogFrame {
        id: frame
        objectName: "safe-drop-warning"
        title: ""
        maxWidth: 640
        closeKey: "safe-drop-warning-close"
        closeHeight: 96
        closeWidth: 220
        leavesKeysBehind: true
        closePolicy: root.controller.settled ? Popup.CloseOnEscape | Popup.CloseOnPressOutside : Popup.NoAutoClose
        closeAction: () => root.controller.dismiss()
        action: safeDropButton
        onClosed: root.controller.dismiss()

        Column {
            width: parent.width
            spacing: 20
            topPadding: 8

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 88
                height: 88
                radius: 44
                color: PosColor.amberFill
                PosIcon {
                    anchors.centerIn: parent
                    name: "savings"
                    size: 44
                    color: PosColor.amberInk
                }
            }
            Text {
                objectName: "safe-drop-warning-title"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Take cash to the safe now"
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: PosText.h1.font
                color: PosColor.ink
            }
        }
    }

    Component {
        id: safeDropButton

        PosButton {
            objectName: "safe-drop-warning-open"
            kind: "primary"
            height: 96
            label: "Safe drop"
            action: () => root.controller.safeDrop()
        }
    }
}
