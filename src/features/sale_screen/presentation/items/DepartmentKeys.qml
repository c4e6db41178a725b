// Department keys: each sells its department at a price keyed on the screen.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Rectangle {
    id: keys

    required property ProductPages pages
    required property string itemId
    property string align: "center"
    property string valign: "middle"
    property bool bold: true

    readonly property var list: { pages.revision; return pages.departmentKeys(itemId) }
    readonly property var grid: pages.keyGrid(list.length, width, height, false)
    readonly property real rowHeight: Math.max(44, (height - 16 - (grid.rows - 1) * 8) / grid.rows)

    color: "white"
    visible: list.length > 0

    Item {
        objectName: "department-keys-" + keys.itemId
        anchors.fill: parent
        anchors.margins: 8
        Repeater {
            model: keys.list
            PageKey {
                required property var modelData
                required property int index
                readonly property real cellWidth: (parent.width - (keys.grid.columns - 1) * 8) / keys.grid.columns
                x: (index % keys.grid.columns) * (cellWidth + 8)
                y: Math.floor(index / keys.grid.columns) * (keys.rowHeight + 8)
                width: cellWidth
                height: keys.rowHeight
                key: modelData
                align: keys.align
                valign: keys.valign
                bold: keys.bold
                onTapped: keys.pages.chooseDepartment(modelData.id)
            }
        }
    }
}
