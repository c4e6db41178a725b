// One person: their record card, "New PIN" where it is offered, and "Edit".
import QtQuick
import Vantrel
import Vantrel.BackOffice

BoPage {
    id: page

    required property PersonViewController controller

    backLabel: "Users"
    title: page.controller.title
    onBack: () => page.controller.back()
    Component.onCompleted: page.controller.attach(page)

    actions: [
        BoAction {
            objectName: "person-new-pin"
            visible: page.controller.newPinShown
            ghost: true
            label: "New PIN"
            action: page.controller.busy ? null : () => page.controller.newPin()
        },
        BoAction {
            objectName: "edit-person"
            label: "Edit"
            action: page.controller.busy ? null : () => page.controller.edit()
        }
    ]

    BoRecordCard {
        anchors.fill: parent
        title: page.controller.title
        pillText: page.controller.pillText
        pillKind: page.controller.pillKind
        rows: page.controller.recordRows
    }
}
