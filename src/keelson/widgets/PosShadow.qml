// A soft shadow under a raised surface: a few faint rounded layers, so it draws
// the same with or without a GPU.
import QtQuick

Item {
    id: shadow

    property real radius: 12
    // How raised the surface is; deeper surfaces cast a wider, lower shadow.
    property real elevation: 3
    property color color: "#14000000"

    Repeater {
        model: 3
        Rectangle {
            required property int index
            readonly property real spread: (index + 1) * shadow.elevation / 3
            x: -spread
            y: -spread + shadow.elevation / 2
            width: shadow.width + 2 * spread
            height: shadow.height + 2 * spread
            radius: shadow.radius + spread
            color: shadow.color
            opacity: 0.9 - index * 0.25
        }
    }
}
