// The card the price check shows for one of the shop's own products: the
// product form with the product's stored values, where every box asks for
// the approval to edit before its first change; under it, once a check ran,
// what the catalogues found beside the product's own values.
import QtQuick
import Vantrel
import Vantrel.ProductCheck

Item {
    id: root

    required property PriceCheckProductState card
    // The dialog's controller; the card speaks to it through its own host.
    property QtObject check

    // Where the dialog puts its search box: the form's barcode box is the
    // check's search box, so what is typed or scanned there searches again.
    readonly property Item searchSlot: form.barcodeSlot

    objectName: "price-check-product"
    implicitHeight: form.implicitHeight

    ProductForm {
        id: form
        width: parent.width
        barcodeElsewhere: true
        controller: root.card.form
        panel: results
    }

    Component {
        id: results

        CheckResultsGrid {
            visible: root.card.results.columns !== undefined
            height: visible ? implicitHeight : 0
            results: root.card.results
            canvasHeight: root.Window.height
            take: (side, rowKey) => root.card.takeResult(side, rowKey)
            useAll: side => root.card.useAll(side)
        }
    }
}
