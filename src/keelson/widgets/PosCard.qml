// A white card with a thin border and rounded corners around its content; with
// an action the whole card is a tap target.
import QtQuick
import Vantrel

Rectangle {
    id: card

    property real padding: 16
    // What a tap does: a function, or null for a card that is not tappable.
    property var action: null
    default property alias content: inner.data

    readonly property bool acts: typeof action === "function"

    implicitWidth: inner.childrenRect.width + 2 * padding
    implicitHeight: inner.childrenRect.height + 2 * padding
    radius: 14
    color: PosColor.surface
    border.color: PosColor.line
    border.width: 1
    antialiasing: true
    clip: true

    Item {
        id: inner
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding
        height: card.height - 2 * card.padding
    }

    Rectangle {
        anchors.fill: parent
        radius: card.radius
        color: PosTheme.highlight
        visible: PosTheme.tapEffect && tap.pressed
    }

    MouseArea {
        id: tap
        anchors.fill: parent
        enabled: card.acts
        onClicked: card.action()
    }
}
