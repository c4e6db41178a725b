// The page keys that choose what the product grids show: one per quick-key
// page, or Favourites and the key departments. A scrolling row when one row
// would make each key too narrow, else a grid.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Rectangle {
    id: buttons

    required property ProductPages pages
    required property string itemId
    property string align: "center"
    property string valign: "middle"
    property bool bold: true
    property bool flowDown: false
    property bool listLook: false

    readonly property var keys: { pages.revision; pages.pageId; pages.quickPage; pages.query; return pages.pageKeys(itemId) }
    readonly property var grid: pages.keyGrid(keys.length, width, height, listLook)
    readonly property real rowHeight: Math.max(44, (height - 16 - (grid.rows - 1) * 8) / grid.rows)
    readonly property bool columnsFirst: listLook || flowDown

    color: "white"
    visible: keys.length > 0

    ListView {
        objectName: "page-buttons-row"
        visible: buttons.grid.scroll
        anchors.fill: parent
        anchors.margins: 8
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        model: buttons.grid.scroll ? buttons.keys : []
        delegate: PageKey {
            required property var modelData
            width: 160
            height: ListView.view.height
            key: modelData
            align: buttons.align
            valign: buttons.valign
            bold: buttons.bold
            onTapped: buttons.pages.pickPage(modelData.id)
        }
    }

    Item {
        objectName: "page-buttons-grid"
        visible: !buttons.grid.scroll
        anchors.fill: parent
        anchors.margins: 8
        // Keys that do not fit the item's cells never spill over its neighbours.
        clip: true
        Repeater {
            model: buttons.grid.scroll ? [] : buttons.keys
            PageKey {
                required property var modelData
                required property int index
                readonly property int column: buttons.columnsFirst ? Math.floor(index / buttons.grid.rows) : index % buttons.grid.columns
                readonly property int row: buttons.columnsFirst ? index % buttons.grid.rows : Math.floor(index / buttons.grid.columns)
                readonly property real cellWidth: (parent.width - (buttons.grid.columns - 1) * 8) / buttons.grid.columns
                x: column * (cellWidth + 8)
                y: row * (buttons.rowHeight + 8)
                width: cellWidth
                height: buttons.rowHeight
                key: modelData
                align: buttons.align
                valign: buttons.valign
                bold: buttons.bold
                listLook: buttons.listLook
                onTapped: buttons.pages.pickPage(modelData.id)
            }
        }
    }
}
