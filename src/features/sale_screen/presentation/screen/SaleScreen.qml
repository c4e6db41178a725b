// The selling screen of "/sale": the product box, the sale panel with its
// lines and amounts, and the age check over everything. The regions named
// "sale-items-area", "sale-actions-area" and "sale-pay-area" hold the grids,
// the till's actions and the pay keys.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Item {
    id: root

    required property SaleScreenController controller

    implicitWidth: 1440
    implicitHeight: 900

    readonly property real panelWidth: Math.round(width * 0.38)

    Component.onCompleted: root.controller.start()
    Component.onDestruction: root.controller.stop()

    function focusSearch() {
        if (!root.controller.shown || root.controller.ageCheck.shown) return
        if (search.visible) search.field.forceActiveFocus()
        else root.forceActiveFocus()
    }

    Connections {
        target: root.controller
        function onToastShown(message, kind, always) { Toasts.show(root, message, kind, always) }
        function onRefocusWanted() { Qt.callLater(root.focusSearch) }
    }

    Connections {
        target: root.controller.ageCheck
        function onChanged() { if (!root.controller.ageCheck.shown) Qt.callLater(root.focusSearch) }
    }

    Rectangle {
        anchors.fill: parent
        color: PosColor.canvas
    }

    TapHandler {
        onTapped: root.controller.refocus()
    }

    Item {
        id: left
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: parent.width - root.panelWidth

        SearchBox {
            id: search
            objectName: "sale-search-area"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 64
            visible: root.controller.hasSearch
            controller: root.controller
        }

        Item {
            objectName: "sale-items-area"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: search.visible ? search.bottom : parent.top
            anchors.bottom: actions.top
        }

        Item {
            id: actions
            objectName: "sale-actions-area"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 88
        }
    }

    Item {
        id: right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: root.panelWidth

        SalePanel {
            objectName: "sale-panel"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: pay.top
            controller: root.controller
        }

        Item {
            id: pay
            objectName: "sale-pay-area"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: childrenRect.height
        }
    }

    // Without a product box on the layout, keys reach the screen itself.
    focus: !root.controller.hasSearch
    Keys.onPressed: function (event) {
        if (root.controller.hasSearch || event.isAutoRepeat) return
        const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
        event.accepted = root.controller.wedgeKeyDown(event.text, enter)
    }

    AgeCheckDialog {
        anchors.fill: parent
        prompt: root.controller.ageCheck
        keyAction: function (text, enter) { root.controller.wedgeKeyDown(text, enter) }
    }
}
