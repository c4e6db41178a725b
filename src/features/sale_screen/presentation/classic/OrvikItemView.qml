// An item of the till layout as the orvik looks draw it: the view the counter
// names for the item's kind, in the layout's style. The layout view asks for
// one before it falls back on the standard look's control.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Item {
    id: orvik

    required property OrvikCounter counter
    required property string shows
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
            switch (orvik.shows) {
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
            style: orvik.style
            counter: orvik.counter
            customerBar: orvik.customerBar
        }
    }
    Component {
        id: saleLines
        OrvikSaleLines { style: orvik.style; counter: orvik.counter }
    }
    Component {
        id: totals
        OrvikTotals { style: orvik.style; counter: orvik.counter }
    }
    Component {
        id: statusLine
        OrvikStatusLine { style: orvik.style; counter: orvik.counter; status: orvik.status }
    }
    Component {
        id: keypad
        OrvikKeypad {
            style: orvik.style
            keyAction: key => orvik.counter.keypadKey(key)
        }
    }
    Component {
        id: departmentKeys
        OrvikDepartmentGrid {
            style: orvik.style
            departments: orvik.counter.departmentKeys(orvik.itemId, orvik.revision)
            locked: orvik.counter.wastage
            pickAction: id => orvik.counter.pickDepartment(id)
        }
    }
    Component {
        id: quickKeys
        OrvikQuickKeyGrid {
            style: orvik.style
            locked: orvik.counter.wastage
            keys: orvik.counter.quickKeys.map(entry => entry ? {
                key: entry.key, label: entry.label, colours: entry.colours,
                action: () => orvik.counter.tapQuickKey(entry.index)
            } : null)
        }
    }
    Component {
        id: actionKey
        OrvikActionKey {
            readonly property var state: orvik.counter.actionKey(orvik.itemId, orvik.revision)
            style: orvik.style
            item: state.item
            heldSales: orvik.counter.heldSales
            lit: state.lit
            action: state.active ? () => orvik.counter.runAction(orvik.itemId) : null
        }
    }
    Component {
        id: productKey
        ClassicProductKey {
            style: orvik.style
            counter: orvik.counter
            pages: orvik.pages
            itemId: orvik.itemId
            tint: orvik.placed.tint
        }
    }
    Component {
        id: payKey
        ClassicPayKey { style: orvik.style; counter: orvik.counter; tender: orvik.placed.tender }
    }
    Component {
        id: recordWastage
        ClassicRecordWastageKey { style: orvik.style; counter: orvik.counter }
    }
    Component {
        id: noteKey
        OrvikNoteKey {
            style: orvik.style
            amountPence: orvik.placed.amountPence
            action: orvik.counter.noteActive(orvik.revision) ? () => orvik.counter.note(orvik.placed.amountPence) : null
        }
    }
}
