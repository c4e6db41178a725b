// The items of the till layout in force, each in its cells of the 48 × 35
// grid and drawn by its control. Items that other parts of the screen draw
// (the sale panel, the search field and its keypad, the customer box, the
// action bar and keys, the totals and status line) get a named slot filled
// from `slots`, a map from the control's name to a Component; the component
// finds the item's details in its `placed` property when it has one. With a
// counter, the orvik looks draw the items they have their own views for, and
// the standard look's totals and status line are the plain orvik ones.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Item {
    id: view

    required property SaleLayoutModel layout
    property ProductPages pages: null
    property PayKeysPanel payKeys: null
    property TillStatus status: null
    property ActionKeys actionKeys: null
    // The till clock, for the clock item and the status box.
    property Component clock: null
    property var slots: ({})
    property OrvikCounter counter: null

    Binding { target: view.layout; property: "areaWidth"; value: view.width }
    Binding { target: view.layout; property: "areaHeight"; value: view.height }

    Repeater {
        model: view.layout
        Item {
            id: cell
            required property var model
            readonly property var placed: model
            // The orvik view drawing the item, or "" for the standard control.
            readonly property string orvikView: {
                if (!view.counter) return ""
                const own = view.counter.viewFor(model.itemId, view.counter.revision)
                if (own !== "") return own
                return model.control === "totals" || model.control === "statusLine" ? model.control : ""
            }

            objectName: model.keyName !== "" ? model.keyName : "item-" + model.itemId
            x: model.itemX
            y: model.itemY
            width: model.itemWidth
            height: model.itemHeight
            visible: model.control !== "none" || orvikView !== ""

            Loader {
                id: loader
                objectName: "slot-" + cell.model.itemId
                property string kind: cell.model.control
                anchors.fill: parent
                anchors.margins: {
                    switch (cell.orvikView) {
                    case "": return cell.model.margin
                    case "departmentKeys": case "quickKeys": case "keypad": return 0
                    case "statusLine": return 2
                    }
                    return 6
                }
                sourceComponent: {
                    if (cell.orvikView !== "") return orvikItem
                    switch (kind) {
                    case "productGrid": return productGrid
                    case "productKey": return productKey
                    case "pageButtons": return pageButtons
                    case "departmentKeys": return departmentKeys
                    case "statusClock": return statusClock
                    case "payKey": return payKey
                    case "actionKey": return view.actionKeys ? actionKey : null
                    case "noteKey": return noteKey
                    case "payKeypad": return payKeypad
                    case "paymentDetails": return paymentDetails
                    case "wastageDetails": return wastageDetails
                    case "none": return null
                    }
                    return view.slots[kind] || null
                }
                onLoaded: if (item.hasOwnProperty("placed")) item.placed = cell.placed
            }

            Component {
                id: orvikItem
                OrvikItemView {
                    counter: view.counter
                    shows: cell.orvikView
                    placed: cell.placed
                    pages: view.pages
                    status: view.status
                    // The search row carries the bar itself, without the box's ground.
                    customerBar: view.slots["customerBar"] || view.slots["customerBox"] || null
                }
            }
            Component {
                id: productGrid
                ProductGrid {
                    pages: view.pages
                    itemId: cell.model.itemId
                    sliceStart: cell.model.sliceStart
                    sliceCount: cell.model.sliceCount
                }
            }
            Component {
                id: productKey
                ProductKey { pages: view.pages; itemId: cell.model.itemId }
            }
            Component {
                id: pageButtons
                PageButtons {
                    pages: view.pages
                    itemId: cell.model.itemId
                    align: cell.model.align
                    valign: cell.model.valign
                    bold: cell.model.bold
                    flowDown: cell.model.flow === "down"
                    listLook: view.pages.pageListLook
                }
            }
            Component {
                id: departmentKeys
                DepartmentKeys {
                    pages: view.pages
                    itemId: cell.model.itemId
                    align: cell.model.align
                    valign: cell.model.valign
                    bold: cell.model.bold
                }
            }
            Component {
                id: statusClock
                StatusClock {
                    status: view.status
                    withIcons: cell.model.statusIcons
                    clock: view.clock
                    align: cell.model.align
                    valign: cell.model.valign
                }
            }
            Component {
                id: actionKey
                ActionKey { keys: view.actionKeys; itemId: cell.model.itemId }
            }
            Component {
                id: payKey
                PayKey { panel: view.payKeys; tender: cell.model.tender }
            }
            Component {
                id: noteKey
                NoteKey {
                    panel: view.payKeys
                    amountPence: cell.model.amountPence
                    colours: KeyLook.tintColours(cell.model.tint !== "" ? cell.model.tint : "green")
                }
            }
            Component {
                id: payKeypad
                PayKeypad { panel: view.payKeys }
            }
            Component {
                id: paymentDetails
                PaymentDetails { panel: view.payKeys }
            }
            Component {
                id: wastageDetails
                WastageDetails { panel: view.payKeys }
            }
        }
    }
}
