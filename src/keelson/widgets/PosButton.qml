// The till's button: a filled rounded key coloured by its kind, with an
// optional icon before its label. It acts only when given an action; without
// one it shows the disabled colours and ignores taps.
import QtQuick
import QtQuick.Layouts
import Vantrel

Item {
    id: button

    property string label
    // What a tap does: a function, or null for a disabled button.
    property var action: null
    // primary, cash, success, outline, voucher, danger, destructive, refund, info
    property string kind: "primary"
    property string icon: ""
    property bool iconOutlined: false
    // 0: the button's own size.
    property real fontSize: 0
    // Take all the width offered (in a layout) instead of the content's.
    property bool expand: false
    property real padding: 18

    readonly property bool acts: typeof action === "function"
    readonly property var look: PosLooks.button(kind, acts, height, fontSize, padding)

    implicitHeight: 56
    readonly property real _iconRoom: icon !== "" ? look.iconSize + look.gap : 0
    implicitWidth: _iconRoom + words.implicitWidth + 2 * look.paddingX
    Layout.fillWidth: expand

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: if (acts) action()

    Rectangle {
        anchors.fill: parent
        radius: button.look.radius
        color: button.look.fill
        border.color: button.look.border
        border.width: 1
        antialiasing: true
    }

    Rectangle {
        anchors.fill: parent
        radius: button.look.radius
        color: PosTheme.highlight
        visible: PosTheme.tapEffect && tap.pressed
    }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: button.look.gap

        PosIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: button.icon
            outlined: button.iconOutlined
            size: button.look.iconSize
            color: button.look.words
        }

        Text {
            id: words
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, button.width - 2 * button.look.paddingX - button._iconRoom)
            text: button.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: button.look.label.font
            color: button.look.words
        }
    }

    MouseArea {
        id: tap
        anchors.fill: parent
        enabled: button.acts
        onClicked: button.action()
    }
}
