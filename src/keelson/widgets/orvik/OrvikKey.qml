// The key every orvik key is built on: a solid body in the look's face for
// its kind (or its own colours), dimmed and inert without an action. It never
// takes the focus, so the product box keeps it; a keypad key acts as the
// finger goes down, any other key on a completed tap.
import QtQuick
import Vantrel

Item {
    id: key

    required property var style
    // top, blue, red, green, olive, dept, stripe, yellow, orange, note, cash, card, voucher
    property string kind: "dept"
    // A keyColours value that replaces the kind's colours, or undefined.
    property var colours: undefined
    // What the key does: a function, or null for a disabled key.
    property var action: null
    property bool lit: true
    property bool pressOnDown: false
    // What the key shows, laid over its whole face; children bind to `ink`.
    default property alias content: face.data

    readonly property bool acts: typeof action === "function"
    readonly property var look: Orvik.keyFace(style, kind, colours, lit)
    readonly property color ink: look.ink
    readonly property bool wordsShadowed: look.wordsShadowed
    readonly property color wordsShadowColour: look.wordsShadow.colour
    readonly property bool pressed: touch.pressed

    opacity: acts ? 1 : 0.45
    Behavior on opacity { NumberAnimation { duration: 200 } }

    Accessible.role: Accessible.Button
    Accessible.onPressAction: if (key.acts) key.action()

    OrvikBoxItem {
        x: -margin
        y: -margin
        width: key.width + 2 * margin
        height: key.height + 2 * margin
        box: key.look.body
    }

    // The press ripple: a light wash over the face that fades after the touch.
    Rectangle {
        id: ripple
        anchors.fill: parent
        radius: key.style.keyRadius
        color: "white"
        opacity: 0
        states: State {
            when: touch.pressed
            PropertyChanges { target: ripple; opacity: 0.28 }
        }
        transitions: Transition {
            NumberAnimation { property: "opacity"; duration: 200 }
        }
    }

    Item {
        id: face
        anchors.fill: parent
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        enabled: key.acts
        onPressed: if (key.pressOnDown) key.action()
        onClicked: if (!key.pressOnDown) key.action()
    }
}
