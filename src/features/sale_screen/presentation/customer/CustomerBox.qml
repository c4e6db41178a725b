// The layout's customer item: the customer search bar, centred on a white ground.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Rectangle {
    id: box

    required property CustomerSearchBarController controller
    readonly property Item field: searchBar.field

    objectName: "customer-box"
    color: PosColor.white

    CustomerSearchBar {
        id: searchBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        controller: box.controller
    }
}
