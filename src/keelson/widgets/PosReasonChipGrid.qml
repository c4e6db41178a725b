// Reasons (or topics, or roles) as a grid of equal chips in a fixed number of
// columns. At most one is chosen; tapping it again clears the choice. The
// grid keeps no choice of its own: `choose` gets the new value (or null).
import QtQuick
import Vantrel

Item {
    id: grid

    // The chips in order: objects with `value` and `label`.
    property var items: []
    property var selected: null
    // What a choice does, given the new value or null when it is cleared.
    property var choose: null
    property string keyPrefix
    property var disabledValues: []
    property int columns: 3
    property real chipHeight: 64
    property real spacing: 12
    property bool centred: false
    property real fontSize: 19
    // The chosen chip's fill; transparent: ink.
    property color selectedColor: "transparent"

    readonly property bool acts: typeof choose === "function"
    readonly property int chipWidth: ReasonChips.gridChipWidth(width, columns)

    // An unbounded grid is 200 wide a column.
    implicitWidth: columns * 200
    implicitHeight: flow.implicitHeight

    Flow {
        id: flow
        width: grid.width
        spacing: grid.spacing

        Repeater {
            model: grid.items

            PosReasonChip {
                required property var modelData
                objectName: PosLooks.key(grid.keyPrefix, modelData.value)
                width: grid.chipWidth
                wordsWidth: grid.chipWidth - 32
                minHeight: grid.chipHeight
                label: modelData.label
                selected: grid.selected !== null && grid.selected !== undefined && grid.selected === modelData.value
                canChoose: grid.acts && ReasonChips.canChoose(modelData.value, grid.disabledValues)
                centred: grid.centred
                fontSize: grid.fontSize
                selectedColor: grid.selectedColor
                onTapped: grid.choose(ReasonChips.choice(grid.selected, modelData.value))
            }
        }
    }
}
