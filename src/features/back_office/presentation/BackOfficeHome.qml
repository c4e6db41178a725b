// The back office's home page: a tile per area, four to a row, and Close.
import QtQuick
import Vantrel
import Vantrel.BackOffice

BoPage {
    id: home

    required property BackOfficeController office

    backLabel: "Menu"
    title: "Back office"
    onBack: () => home.office.menu()

    Item {
        anchors.fill: parent

        Grid {
            id: grid
            objectName: "back-office-areas"
            width: parent.width
            columns: 4
            spacing: 10

            Repeater {
                model: home.office.areas

                PosMenuTile {
                    required property var modelData
                    required property int index
                    objectName: modelData.key
                    width: (grid.width - 3 * grid.spacing) / 4
                    height: home.office.tileHeight
                    compact: home.office.compactTiles
                    icon: modelData.icon
                    title: modelData.title
                    subtitle: modelData.subtitle
                    tapAction: () => home.office.openArea(index)
                }
            }
        }

        PosDialogActions {
            y: Math.min(grid.height + 8, parent.height - height)
            width: parent.width
            closeKey: "back-office-close"
            closeAction: () => home.office.close()
        }
    }
}
