// A key of the till's standard number pads and keyboard: a rounded key with
// words or an icon. It never takes the focus, so the box being filled keeps
// it; it acts as the finger goes down (`onDown`) or on a completed tap.
import QtQuick
import Vantrel

Item {
    id: key

    // The character the key types, for its owner; also its words by default.
    property string keyText
    property string words: keyText
    property string icon
    property bool iconOutlined: true
    property real iconSize: 26
    property color fill: PosColor.surface
    property color border: PosColor.line
    property real borderWidth: 1
    property color ink: PosColor.ink
    property font font: PosText.mono(PosColor.ink, 24, 600).font
    property real radius: 12
    property bool onDown: false
    // What the key does: a function, or null for a key that is off.
    property var action: null
    // An off key is drawn faint; 1 leaves it looking the same.
    property real offOpacity: 1

    readonly property bool acts: typeof action === "function"

    opacity: acts ? 1 : offOpacity
    Accessible.role: Accessible.Button
    Accessible.name: words !== "" ? words : icon
    Accessible.onPressAction: if (key.acts) key.action()

    Rectangle {
        anchors.fill: parent
        radius: key.radius
        color: key.fill
        border.color: key.border
        border.width: key.borderWidth
        antialiasing: true
    }

    // The touch ripple, played as the finger lifts.
    Rectangle {
        id: ripple
        anchors.fill: parent
        radius: key.radius
        color: key.ink
        opacity: 0
        NumberAnimation on opacity {
            id: fade
            running: false
            from: 0.12
            to: 0
            duration: 250
        }
    }

    Text {
        visible: key.icon === ""
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        text: key.words
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        maximumLineCount: 1
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 8
        font: key.font
        color: key.ink
    }

    PosIcon {
        anchors.centerIn: parent
        name: key.icon
        outlined: key.iconOutlined
        size: key.iconSize
        color: key.ink
    }

    MouseArea {
        anchors.fill: parent
        enabled: key.acts
        onPressed: if (key.onDown) key.action()
        onClicked: if (!key.onDown) key.action()
        onReleased: fade.restart()
    }
}
