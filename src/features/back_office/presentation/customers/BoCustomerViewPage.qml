// One customer's card, read only, with "Edit".
import QtQuick
import Vantrel
import Vantrel.BackOffice

BoPage {
    id: page

    required property CustomerViewController controller

    backLabel: "Customers"
    title: page.controller.name

    Component.onCompleted: page.controller.open(page.nav, page.pageKey)

    actions: [
        BoAction {
            objectName: "edit-customer"
            label: "Edit"
            icon: "edit"
            action: () => page.controller.edit()
        }
    ]

    BoRecordCard {
        anchors.fill: parent
        title: page.controller.name
        pillText: page.controller.pillText
        pillKind: page.controller.pillKind
        rows: page.controller.rows
    }
}
