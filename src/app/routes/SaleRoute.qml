// The "/sale" route: the sale screen, its body the layout in force. Dialogs
// the actions open go over the screen; while a paid sale failed to save,
// the "Sale not saved" gate goes over them all.
import QtQuick
import QtQuick.Templates as T
import Vantrel
import Vantrel.App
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

    // The layout in force is the screen's body: every item in its cells of
    // the layout grid, the product box, sale panel and action bar among them.
    SaleScreen {
        id: screen
        anchors.fill: parent
        enabled: !route.held
        controller: route.controller.screen
        ownFrame: false
        zDuePanel: route.controller.zDuePanel

        // The orvik looks' sale background under their items.
        Loader {
            anchors.fill: parent
            active: route.controller.counter.style !== undefined
            sourceComponent: Component {
                OrvikSaleGround { style: route.controller.counter.style }
            }
        }

        SaleLayoutView {
            id: body
            objectName: "sale-layout"
            anchors.fill: parent
            layout: route.controller.layoutModel
            pages: route.controller.pages
            payKeys: route.controller.payKeys
            status: route.controller.status
            actionKeys: route.controller.actionKeys
            counter: route.controller.counter
            clock: tillClock
            slots: ({
                salePanel: salePanel,
                searchField: searchField,
                searchKeypad: searchKeypad,
                actionBar: actionBar,
                customerBox: customerBox,
                customerBar: customerBar
            })
        }
    }

    Component {
        id: salePanel
        SalePanel {
            property var placed: null
            objectName: "sale-panel"
            controller: route.controller.screen
            showCharge: placed ? placed.ownCharge : true
            chargeHeight: placed ? placed.chargeHeight : 72
            atLeftEdge: placed ? placed.atLeftEdge : false
        }
    }

    Component {
        id: searchField
        Item {
            objectName: "sale-search-area"
            SearchBox {
                id: box
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                height: Math.min(parent.height, 64)
                controller: route.controller.screen
            }
            Component.onCompleted: screen.productBox = box.field
            Component.onDestruction: if (screen.productBox === box.field) screen.productBox = null
        }
    }

    Component {
        id: customerBox
        CustomerBox {
            controller: route.controller.customerBar
        }
    }

    Component {
        id: customerBar
        Item {
            objectName: "customer-box"
            CustomerSearchBar {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                controller: route.controller.customerBar
            }
        }
    }

    Component {
        id: searchKeypad
        SearchKeypad {
            keyAction: function (key) { route.controller.screen.keypadKey(key) }
        }
    }

    Component {
        id: actionBar
        TillActionBar {
            objectName: "sale-action-bar"
            controller: route.controller.actionBar
            profile: route.controller.profile
        }
    }

    Component {
        id: tillClock
        TillClock {
            use24Hour: route.controller.layoutModel.clock24h
            details: true
        }
    }

    // A sale left open by someone else covers the whole route, the product
    // grid and the action bar included, until it is taken over or voided.
    Loader {
        objectName: "sale-left-open"
        anchors.fill: parent
        enabled: !route.held
        // The Z report due cover comes first: the open sale waits under it.
        active: route.controller.leftOpen !== null && !screen.zLocked
        sourceComponent: Component {
            LeftOpenPanel { controller: route.controller.leftOpen }
        }
    }
    Connections {
        target: route.controller.leftOpen
        function onDone() { Qt.callLater(screen.focusSearch) }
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
