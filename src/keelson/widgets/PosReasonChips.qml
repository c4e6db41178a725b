// Reasons as one row of chips that scrolls sideways, with an arrow at each end
// and faded ends. At most one is chosen; tapping it again clears the choice.
// The row keeps no choice of its own: `choose` gets the new value (or null).
import QtQuick
import Vantrel

Item {
    id: chips

    property var items: []
    property var selected: null
    property var choose: null
    property string keyPrefix
    property var disabledValues: []
    property real chipHeight: 64
    property real chipWidth: 190
    // The colour behind the row, which its ends fade into.
    property color background: PosColor.surface

    readonly property bool acts: typeof choose === "function"
    readonly property real maxOffset: Math.max(0, strip.contentWidth - strip.width)
    readonly property bool canScrollLeft: ReasonChips.canScrollLeft(strip.contentX)
    readonly property bool canScrollRight: ReasonChips.canScrollRight(strip.contentX, maxOffset)

    implicitWidth: 640
    implicitHeight: 70

    function _scroll(forward) {
        glide.to = ReasonChips.scrollTarget(strip.contentX, maxOffset, forward)
        glide.restart()
    }

    NumberAnimation {
        id: glide
        target: strip
        property: "contentX"
        duration: 220
        easing.type: Easing.OutQuad
    }

    PosChipArrow {
        id: left
        objectName: chips.keyPrefix + "-left"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        chevron: "chevron_left"
        usable: chips.canScrollLeft
        Accessible.name: "Scroll left"
        onTapped: chips._scroll(false)
    }

    Flickable {
        id: strip
        anchors.left: left.right
        anchors.right: right.left
        anchors.verticalCenter: parent.verticalCenter
        height: 70
        contentWidth: row.width + 56
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: row
            x: 28
            y: 3
            spacing: 10

            Repeater {
                model: chips.items

                PosReasonChip {
                    required property var modelData
                    objectName: PosLooks.key(chips.keyPrefix, modelData.value)
                    minWidth: chips.chipWidth
                    minHeight: chips.chipHeight
                    width: implicitWidth
                    height: implicitHeight
                    label: modelData.label
                    fontSize: 19
                    selected: chips.selected !== null && chips.selected !== undefined && chips.selected === modelData.value
                    canChoose: chips.acts && ReasonChips.canChoose(modelData.value, chips.disabledValues)
                    onTapped: chips.choose(ReasonChips.choice(chips.selected, modelData.value))
                }
            }
        }
    }

    // The strip's ends fade into the background over its first and last 28 px.
    Rectangle {
        anchors.left: strip.left
        y: strip.y
        width: strip.width * ReasonChips.fade(strip.width)
        height: strip.height
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: chips.background }
            GradientStop { position: 1; color: Qt.rgba(chips.background.r, chips.background.g, chips.background.b, 0) }
        }
    }
    Rectangle {
        anchors.right: strip.right
        y: strip.y
        width: strip.width * ReasonChips.fade(strip.width)
        height: strip.height
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(chips.background.r, chips.background.g, chips.background.b, 0) }
            GradientStop { position: 1; color: chips.background }
        }
    }

    PosChipArrow {
        id: right
        objectName: chips.keyPrefix + "-right"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        chevron: "chevron_right"
        usable: chips.canScrollRight
        Accessible.name: "Scroll right"
        onTapped: chips._scroll(true)
    }
}
