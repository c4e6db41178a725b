// Plays a short entry (a fade and a 6-px drop into place) when first shown, and
// again whenever `trigger` changes to a different value.
import QtQuick

Item {
    id: appear

    property var trigger
    default property alias content: holder.data
    // 0 → 1 over the entry; the child follows it.
    property real progress: 0

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    property var _lastTrigger
    onTriggerChanged: {
        if (trigger !== _lastTrigger) {
            _lastTrigger = trigger
            entry.restart()
        }
    }
    Component.onCompleted: {
        _lastTrigger = trigger
        entry.restart()
    }

    NumberAnimation {
        id: entry
        target: appear
        property: "progress"
        from: 0
        to: 1
        duration: 260
        easing.type: Easing.OutCubic
    }

    Item {
        id: holder
        width: appear.width
        height: appear.height
        opacity: appear.progress
        transform: Translate { y: -6 * (1 - appear.progress) }
    }
}
