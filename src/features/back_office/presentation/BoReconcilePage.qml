// The Reconcile page as a page of the back office: the day's money across
// the tills, with the till picker in its title row.
import QtQuick
import Vantrel
import Vantrel.BackOffice
import Vantrel.Shift

BoPage {
    id: page

    required property ReconcileController controller

    title: "Reconcile"
    showClose: true

    Connections {
        target: page.controller
        function onToast(message) { Toasts.show(page, message, "error", true) }
    }

    actions: [
        PosSelect {
            objectName: "reconcile-till"
            width: 300
            height: 48
            visible: page.controller.tillPickerShown
            value: page.controller.chosenTill
            items: page.controller.tillItems
            searchAbove: 8
            emptyText: "Nothing found."
            choose: value => page.controller.chooseTill(value)
        }
    ]

    ReconcileBody {
        anchors.fill: parent
        controller: page.controller
    }
}
