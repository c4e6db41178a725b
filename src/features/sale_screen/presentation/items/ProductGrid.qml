// A product grid of the layout: its slice of the product list shared by every
// grid, in as many columns as fit. Only the last grid of the list scrolls on
// into the next page and shows the loading footer; only the first shows why
// the list is empty.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Item {
    id: grid

    required property ProductPages pages
    required property string itemId
    property int sliceStart: 0
    // -1 shows every product from sliceStart on.
    property int sliceCount: -1

    readonly property bool last: sliceCount < 0
    readonly property var tiles: pages.tiles(itemId, sliceStart, sliceCount, pages.revision)
    readonly property var fit: pages.gridFor(itemId, width, height)
    readonly property var pager: pages.pager
    readonly property bool quick: pages.quickKeys
    readonly property bool footerShown: !quick && last && (!pager.atEnd || pager.error !== "")

    objectName: "product-grid-" + itemId

    PosEmptyState {
        objectName: "product-grid-empty-" + grid.itemId
        anchors.fill: parent
        visible: grid.tiles.length === 0 && grid.sliceStart === 0
                 && (grid.quick || (grid.pager.loadedOnce && grid.pager.error === ""))
        icon: grid.pages.emptyIcon
        title: grid.pages.emptyTitle
        message: grid.pages.emptyMessage
    }
    PosNote {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        visible: !grid.quick && grid.tiles.length === 0 && grid.sliceStart === 0 && grid.pager.error !== ""
        failure: true
        text: grid.pager.error
    }

    GridView {
        id: view
        anchors.fill: parent
        visible: grid.tiles.length > 0
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        leftMargin: 16
        rightMargin: 4
        topMargin: 16
        bottomMargin: 4
        cellWidth: Math.floor((width - 20) / grid.fit.columns)
        cellHeight: grid.fit.rowHeight + grid.fit.spacing
        model: grid.tiles
        delegate: Item {
            id: cell
            required property var modelData
            width: view.cellWidth
            height: view.cellHeight
            Loader {
                width: parent.width - 12
                height: parent.height - 12
                sourceComponent: cell.modelData.kind === "product" ? productTile : quickKey
            }
            Component {
                id: productTile
                ProductTile {
                    tile: cell.modelData
                    showPrice: grid.pages.showPrice
                    listLook: grid.pages.listLook
                    colourLook: grid.pages.colourLook
                    onTapped: grid.pages.chooseProduct(cell.modelData.id)
                }
            }
            // A quick key that sells a department, or the cashback key.
            Component {
                id: quickKey
                PageKey {
                    key: cell.modelData
                    onTapped: cell.modelData.kind === "cashback" ? grid.pages.chooseCashback()
                                                                 : grid.pages.chooseDepartment(cell.modelData.id)
                }
            }
        }
        footer: Item {
            width: view.width - 20
            height: grid.footerShown ? 56 : 0
            visible: grid.footerShown
            PosNote {
                anchors.fill: parent
                anchors.margins: 12
                visible: grid.pager.error !== ""
                failure: true
                text: grid.pager.error
            }
            BusyIndicator22 {
                anchors.centerIn: parent
                visible: grid.pager.error === ""
                // Turns only while the next page is on its way: waiting for
                // the list to be scrolled near it is no work to show.
                spinning: visible && grid.pager.loading
            }
        }
        onContentYChanged: if (grid.last) grid.pager.scrolled(contentHeight, height, contentY - originY)
    }

    // A short list that never scrolls still asks for its next page.
    Timer {
        interval: 0
        running: grid.footerShown && !grid.pager.loading && grid.pager.error === ""
                 && view.contentHeight - (view.contentY - view.originY) - view.height < 600
        onTriggered: grid.pager.loadMore()
    }

    // The first page is on its way.
    BusyIndicator22 {
        anchors.centerIn: parent
        visible: !grid.quick && grid.sliceStart === 0 && !grid.pager.loadedOnce && grid.pager.error === ""
    }

    // A hidden spinner must not turn: a turning one has the window drawn at
    // every frame, even where nothing shows it.
    component BusyIndicator22: Item {
        id: busy
        property bool spinning: visible
        width: 22
        height: 22
        Rectangle {
            anchors.fill: parent
            radius: 11
            color: "transparent"
            border.color: PosColor.disabled
            border.width: 3
            RotationAnimator on rotation { from: 0; to: 360; duration: 900; loops: Animation.Infinite; running: busy.spinning }
            Rectangle { width: 6; height: 6; radius: 3; color: PosColor.ink; x: 8; y: -1 }
        }
    }
}
