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
