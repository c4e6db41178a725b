// The frame of the totals block: two halves split by a 48 gap (with a divider
// line outside the classic look) on the look's card, which the classic look
// leaves out. A block under 110 high lays its halves out 150 high and scales
// them down.
import QtQuick
import Vantrel

Item {
    id: frame

    required property var style
    property Component leftHalf: null
    property Component rightHalf: null

    readonly property bool squeezed: height > 0 && height < 110
    readonly property real shrink: squeezed ? height / 150 : 1
    readonly property real padding: 18

    OrvikBoxItem {
        visible: !frame.style.classic
        x: -margin
        y: -margin
        width: frame.width + 2 * margin
        height: frame.height + 2 * margin
        box: Orvik.card(frame.style)
    }

    Item {
        id: halves
        transformOrigin: Item.TopLeft
        scale: frame.shrink
        width: frame.width / frame.shrink
        height: frame.height / frame.shrink
        readonly property real halfWidth: (width - 2 * frame.padding - 48) / 2

        Loader {
            x: frame.padding
            y: frame.padding / 2
            width: halves.halfWidth
            height: halves.height - frame.padding
            sourceComponent: frame.leftHalf
        }

        Rectangle {
            visible: !frame.style.classic
            x: frame.padding + halves.halfWidth + 24
            y: frame.padding
            width: 1
            height: halves.height - 2 * frame.padding
            color: "#E6EDF3"
        }

        Loader {
            x: frame.padding + halves.halfWidth + 48
            y: frame.padding / 2
            width: halves.halfWidth
            height: halves.height - frame.padding
            sourceComponent: frame.rightHalf
        }
    }
}
