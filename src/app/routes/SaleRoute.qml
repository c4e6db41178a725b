// The "/sale" route: the sale screen with the till's action bar in its
// actions area. Dialogs the actions open go over the screen; while a paid
// sale failed to save, the "Sale not saved" gate goes over them all.
import QtQuick
import QtQuick.Templates as T
import Vantrel
import Vantrel.SaleOps
import Vantrel.SaleScreen

Item {
    id: route

    required property var controller

    objectName: "sale-route"
    implicitWidth: 1440
    implicitHeight: 900

    // While a paid sale stands unsaved nothing beneath the gate may take
    // the keyboard back: the product box would otherwise take the next scan.
    readonly property bool held: route.controller.notSaved.shut

    SaleScreen {
        id: screen
        anchors.fill: parent
        enabled: !route.held
        controller: route.controller.screen
        zDuePanel: route.controller.zDuePanel
    }

    // The layout's page buttons and product grid between the product box and
    // the action bar.
    Item {
        id: items
        objectName: "sale-route-items"
        enabled: !route.held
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
        enabled: !route.held
        controller: route.controller.actionBar
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 8
        width: parent.width - screen.panelWidth - 16
        height: 80
    }

    // The payment window is still open beneath when the save fails, so the
    // gate sits in the window's overlay above every dialog of the screen.
    T.Popup {
        id: notSaved
        objectName: "sale-not-saved-gate"
        parent: T.Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : route.width
        height: parent ? parent.height : route.height
        z: 1000
        padding: 0
        modal: false
        focus: true
        closePolicy: T.Popup.NoAutoClose
        background: null
        visible: route.held

        SaleNotSavedGate {
            controller: route.controller.notSaved
        }
    }

    Component.onCompleted: route.controller.attach(screen)
}
