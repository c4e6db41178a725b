// The search row of the orvik looks: the customer search, the quantity
// waiting for the next item, and the product box.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

OrvikQuantityRow {
    id: row

    required property OrvikCounter counter
    // The customer search, made by the screen; none leaves its place empty.
    property Component customerBar: null

    quantity: counter.pendingQuantity
    productField: field
    customer: customerLoader

    ClassicProductField {
        id: field
        style: row.style
        controller: row.counter.screen
    }
    Loader {
        id: customerLoader
        active: row.customerBar !== null
        sourceComponent: row.customerBar
    }
}
