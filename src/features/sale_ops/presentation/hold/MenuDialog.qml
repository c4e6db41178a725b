// "Menu": the till's actions as tiles, four a row, sized to the screen. A tile
// only staff with the permission may use is faded for others; a step that
// needs someone's approval carries the shield. A tap outside closes it.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.SaleOps

Item {
    id: root

    required property MenuDialogController controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    PosDialogFrame {
        id: frame
        objectName: "menu-dialog"
        title: "Menu"
        maxWidth: 1120
        closeKey: "menu-close"
        closeAction: () => root.controller.dismiss()
        onClosed: root.controller.dismiss()

        Grid {
            id: grid
            width: parent.width
            height: root.controller.gridHeight
            columns: 4
            spacing: 10

            Repeater {
                model: root.controller.tiles
                PosMenuTile {
                    required property var modelData
                    objectName: modelData.key
                    width: (grid.width - 30) / 4
                    height: root.controller.tileHeight
                    icon: modelData.icon
                    title: modelData.title
                    subtitle: modelData.subtitle
                    compact: root.controller.compact
                    needsApproval: modelData.needsApproval
                    enabled: modelData.enabled
                    tapAction: () => root.controller.choose(modelData.id)
                }
            }
        }
    }
}
