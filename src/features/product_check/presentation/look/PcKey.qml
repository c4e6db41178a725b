// The big key of a check dialog's footer: an optional icon and one line of
// bold words, centred, on a face in the key's tone (close, check, confirm,
// number, clear) drawn in the till look in force. The whole key is tapped;
// it never takes the focus, so a box being typed into keeps it. Without an
// action it is dimmed and does nothing.
import QtQuick
import Vantrel
import Vantrel.ProductCheck

Item {
    id: key

    property string tone: "check"
    property string label
    // What a tap does: a function, or null for a key that does nothing.
    property var action: null
    property string icon: ""
    property real textSize: 20

    readonly property var orvik: OrvikScope.of
    readonly property var face: PcLook.keyFace(tone, orvik)
    readonly property bool modern: face.orvikKind !== ""
    readonly property bool acts: typeof action === "function"
    readonly property color ink: modern && orvikFace.item ? orvikFace.item.ink : face.ink
    readonly property real _iconRoom: icon !== "" ? textSize + 10 : 0

    implicitHeight: 64
    opacity: acts || modern ? 1 : 0.45
    implicitWidth: 160

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: if (acts) action()

    // Raised faces: the shade shows below the face, which sinks onto it
    // while pressed.
    Rectangle {
        visible: !key.modern && key.face.raise > 0
        y: key.face.raise
        width: parent.width
        height: parent.height - key.face.raise
        radius: key.face.radius
        color: key.face.shade
    }
    Rectangle {
        id: body
        visible: !key.modern
        y: tap.pressed ? key.face.raise : 0
        width: parent.width
        height: parent.height - key.face.raise
        radius: key.face.radius
        color: key.face.fill
        border.color: key.face.edge
        border.width: key.face.edge.a > 0 ? 1 : 0
    }
    Loader {
        id: orvikFace
        active: key.modern
        anchors.fill: parent
        sourceComponent: OrvikKey {
            style: key.orvik
            kind: key.face.orvikKind
            action: key.action
        }
    }

    Row {
        id: words
        x: Math.max(8, (key.width - width) / 2)
        y: body.y + (body.height - height) / 2
        spacing: 10

        PosIcon {
            visible: key.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: key.icon
            size: key.textSize
            color: key.ink
        }
        Text {
            objectName: key.objectName !== "" ? key.objectName + "-label" : ""
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(implicitWidth, key.width - 16 - key._iconRoom))
            text: key.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: PcLook.text(key.orvik, key.textSize).font
            color: key.ink
        }
    }

    MouseArea {
        id: tap
        anchors.fill: parent
        enabled: key.acts && !key.modern
        onClicked: key.action()
    }
}
