// One toast: a raised card near the top of the window in its kind's colours,
// fading in when shown and out when its time is up. It never takes taps.
import QtQuick
import Vantrel

Item {
    id: toast

    property string message
    property string kind: "info"
    // Set by the toast centre: true while the toast should be on screen.
    property bool shown: false

    readonly property var look: Toasts.look(kind)
    readonly property rect place: Toasts.placement(parent ? parent.width : 0)

    x: place.x
    y: place.y
    width: place.width
    height: card.height
    enabled: false
    opacity: shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 180 } }

    PosShadow {
        anchors.fill: card
        radius: card.radius
        elevation: 4
    }

    Rectangle {
        id: card
        objectName: "toast"
        width: parent.width
        height: row.implicitHeight + 24
        radius: 12
        color: toast.look.tint
        border.color: toast.look.edge
        border.width: 1.5
        Behavior on color { ColorAnimation { duration: 200 } }
        Behavior on border.color { ColorAnimation { duration: 200 } }

        Row {
            id: row
            x: 16
            y: 12
            width: parent.width - 32
            spacing: 10

            PosIcon {
                objectName: "toast-" + toast.kind
                name: toast.look.icon
                outlined: true
                size: 22
                color: toast.look.edge
            }

            Text {
                objectName: "toast-message"
                width: row.width - 22 - row.spacing
                text: toast.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: PosText.failure.font
                lineHeightMode: Text.FixedHeight
                lineHeight: PosText.linePixels(font, PosText.failure.lineHeight)
                color: toast.look.ink
            }
        }
    }
}
