// The "/sale" route: the sale screen with the till's action bar in its
// actions area. Dialogs the actions open go over the screen.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Item {
    id: route

    required property var controller

    objectName: "sale-route"
    implicitWidth: 1440
    implicitHeight: 900

    SaleScreen {
        id: screen
        anchors.fill: parent
        controller: route.controller.screen
    }

    // The layout's page buttons and product grid between the product box and
    // the action bar.
    Item {
        id: items
        objectName: "sale-route-items"
        x: 8
        y: 72
        width: parent.width - screen.panelWidth - 16
        height: parent.height - y - 96

        PageButtons {
            id: pageKeys
            visible: route.controller.pageButtonsItem !== ""
            pages: route.controller.pages
            itemId: route.controller.pageButtonsItem
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: visible ? 72 : 0
        }

        ProductGrid {
            visible: route.controller.gridItem !== ""
            pages: route.controller.pages
            itemId: route.controller.gridItem
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: pageKeys.bottom
            anchors.topMargin: pageKeys.visible ? 8 : 0
            anchors.bottom: parent.bottom
        }
    }

    TillActionBar {
        objectName: "sale-action-bar"
        controller: route.controller.actionBar
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 8
        width: parent.width - screen.panelWidth - 16
        height: 80
    }

    Component.onCompleted: route.controller.attach(screen)
}
