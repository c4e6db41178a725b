// The card the price check shows for a code the shop lacks but a catalogue
// knows: the "Add product" form filled from what was found; under it, the
// found details that differ from staff's choices, or, once a check ran, what
// the catalogues found.
import QtQuick
import Vantrel
import Vantrel.ProductCheck

Item {
    id: root

    required property PriceCheckOnlineState card
    // The dialog's controller; the card speaks to it through its own host.
    property QtObject check

    objectName: "price-check-online-product"
    implicitHeight: form.implicitHeight

    ProductForm {
        id: form
        width: parent.width
        controller: root.card.form
        panel: root.card.panelKind === "results" ? results
               : root.card.panelKind === "details" ? details : null
    }

    Component {
        id: results

        CheckResultsGrid {
            results: root.card.results
            canvasHeight: root.Window.height
            take: (side, rowKey) => root.card.takeResult(side, rowKey)
            useAll: side => root.card.useAllFrom(side)
        }
    }

    Component {
        id: details

        OnlineDetailsPanel {
            details: root.card.details
            canvasHeight: root.Window.height
            useOnline: key => root.card.chooseDetail(key, true)
            keepMine: key => root.card.chooseDetail(key, false)
            keepAllOnline: () => root.card.useAllOnline()
            keepAllMine: () => root.card.keepAllMine()
        }
    }
}
