// An item of the till layout as the orvik looks draw it: the view the counter
// names for the item's kind, in the layout's style. The layout view asks for
// one before it falls back on the standard look's control.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Item {
    id: view

    required property OrvikCounter counter
    required property string view
    required property var placed
    property ProductPages pages: null
    property TillStatus status: null
    // The customer search the search row carries, or null.
    property Component customerBar: null
    // Drawn in the layout's style, or the plain one where the layout has none
    // (the standard look's totals and status line).
    readonly property var style: counter.style !== undefined ? counter.style : Orvik.plain
    readonly property int revision: counter.revision
    readonly property string itemId: placed.itemId

    objectName: counter.nameFor(itemId, revision)

    Loader {
        id: loader
        anchors.fill: parent
        sourceComponent: {
            switch (view.view) {
            case "search": return search
            case "saleLines": return saleLines
            case "totals": return totals
            case "statusLine": return statusLine
            case "keypad": return keypad
            case "departmentKeys": return departmentKeys
            case "quickKeys": return quickKeys
            case "actionKey": return actionKey
            case "productKey": return productKey
            case "payKey": return payKey
            case "recordWastage": return recordWastage
            case "noteKey": return noteKey
            }
            return null
        }
    }

    Component {
        id: search
        OrvikSearch {
            style: view.style
            counter: view.counter
            customerBar: view.customerBar
        }
    }
    Component {
        id: saleLines
        OrvikSaleLines { style: view.style; counter: view.counter }
    }
    Component {
        id: totals
        OrvikTotals { style: view.style; counter: view.counter }
    }
    Component {
        id: statusLine
        OrvikStatusLine { style: view.style; counter: view.counter; status: view.status }
    }
    Component {
        id: keypad
        OrvikKeypad {
            style: view.style
            keyAction: key => view.counter.keypadKey(key)
        }
    }
    Component {
        id: departmentKeys
        OrvikDepartmentGrid {
            style: view.style
            departments: view.counter.departmentKeys(view.itemId, view.revision)
            locked: view.counter.wastage
            pickAction: id => view.counter.pickDepartment(id)
        }
    }
    Component {
        id: quickKeys
        OrvikQuickKeyGrid {
            style: view.style
            locked: view.counter.wastage
            keys: view.counter.quickKeys.map(entry => entry ? {
                key: entry.key, label: entry.label, colours: entry.colours,
                action: () => view.counter.tapQuickKey(entry.index)
            } : null)
        }
    }
    Component {
        id: actionKey
        OrvikActionKey {
            readonly property var state: view.counter.actionKey(view.itemId, view.revision)
            style: view.style
            item: state.item
            heldSales: view.counter.heldSales
            lit: state.lit
            action: state.active ? () => view.counter.runAction(view.itemId) : null
        }
    }
    Component {
        id: productKey
        ClassicProductKey {
            style: view.style
            counter: view.counter
            pages: view.pages
            itemId: view.itemId
            tint: view.placed.tint
        }
    }
    Component {
        id: payKey
        ClassicPayKey { style: view.style; counter: view.counter; tender: view.placed.tender }
    }
    Component {
        id: recordWastage
        ClassicRecordWastageKey { style: view.style; counter: view.counter }
    }
    Component {
        id: noteKey
        OrvikNoteKey {
            style: view.style
            amountPence: view.placed.amountPence
            action: view.counter.noteActive(view.revision) ? () => view.counter.note(view.placed.amountPence) : null
        }
    }
}
