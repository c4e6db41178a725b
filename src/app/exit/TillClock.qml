// The top bar's clock: the time, and with `details` the date and when the
// shift started, right-aligned and scaled down (never up) to fit.
import QtQuick
import Vantrel
import Vantrel.App

Item {
    id: root

    property bool use24Hour: false
    property bool details: false
    property real size: 17
    // When the open shift began; an invalid date while none is open.
    property alias shiftOpenedAt: face.shiftOpenedAt

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    TillClockFace {
        id: face
        use24Hour: root.use24Hour
    }

    Column {
        id: column
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        transformOrigin: Item.Right
        scale: Math.min(1, root.width > 0 ? root.width / Math.max(1, implicitWidth) : 1,
                        root.height > 0 ? root.height / Math.max(1, implicitHeight) : 1)

        Text {
            objectName: "top-bar-clock"
            anchors.right: parent.right
            text: face.timeText
            font: PosText.mono(PosColor.ink, root.size, 600).font
            color: PosColor.ink
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
        Text {
            objectName: "clock-date"
            anchors.right: parent.right
            visible: root.details
            text: face.dateText
            font.family: PosText.muted.family
            font.pixelSize: 12
            color: PosColor.muted
            lineHeight: 1.25
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
        Text {
            objectName: "clock-shift"
            anchors.right: parent.right
            visible: root.details && face.shiftText.length > 0
            text: face.shiftText
            font.family: PosText.muted.family
            font.pixelSize: 12
            color: PosColor.muted
            lineHeight: 1.25
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
    }
}
