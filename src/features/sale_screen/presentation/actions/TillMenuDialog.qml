// The till Menu: a grid of tiles, each running one till action. A tile the
// signed-in person may not use is faded; one that will ask another person's
// approval carries the approval mark. A tap outside or "Close" chooses nothing.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Item {
    id: root

    required property TillMenuController controller
    function open() { frame.open() }

    anchors.fill: parent

    PosDialogFrame {
        id: frame
        objectName: "till-menu"
        title: "Menu"
        maxWidth: root.controller.columns * 236 + 48
        closeLabel: "Close"
        closeKey: "till-menu-close"
        onClosed: root.controller.closed()

        Grid {
            id: grid
            objectName: "till-menu-grid"
            width: parent.width
            columns: root.controller.columns
            spacing: 12

            Repeater {
                model: root.controller.tiles

                PosMenuTile {
                    required property var modelData

                    objectName: modelData.key
                    width: (grid.width - grid.spacing * (grid.columns - 1)) / grid.columns
                    compact: true
                    icon: modelData.icon
                    iconOutlined: true
                    title: modelData.title
                    subtitle: modelData.subtitle
                    enabled: modelData.enabled
                    needsApproval: modelData.needsApproval
                    tapAction: () => {
                        root.controller.choose(modelData.id)
                        frame.close()
                    }
                }
            }
        }
    }
}
