// Adding a customer or changing one: nickname, phone and the VIP mark. The
// back link discards, as "Discard" does.
import QtQuick
import Vantrel
import Vantrel.BackOffice

BoPage {
    id: page

    required property CustomerEditController controller

    backLabel: page.controller.backLabel
    title: page.controller.title
    onBack: () => page.controller.discard()

    Component.onCompleted: {
        page.controller.open(page.nav, page.pageKey)
        // After the stack has shown the page, which takes the focus itself.
        Qt.callLater(() => nickname.forceActiveFocus())
    }

    actions: [
        BoUnsaved {
            visible: page.controller.dirty
        },
        BoAction {
            objectName: "discard-customer"
            label: "Discard"
            ghost: true
            action: page.controller.saving ? null : () => page.controller.discard()
        },
        BoAction {
            objectName: "save-customer"
            label: page.controller.saveLabel
            action: page.controller.saving ? null : () => page.controller.save()
        }
    ]

    BoEditCard {
        anchors.fill: parent

        PosField {
            label: "Nickname"

            PosTextInput {
                id: nickname
                objectName: "customer-nickname"
                width: parent.width
                height: 44
                text: page.controller.nickname
                inputMethodHints: Qt.ImhNoPredictiveText
                onTextEdited: page.controller.nickname = text
                Keys.onReturnPressed: phone.box.forceActiveFocus()
                Keys.onEnterPressed: phone.box.forceActiveFocus()
            }
        }

        PhoneField {
            id: phone
            country: page.controller.country
            international: true
            text: page.controller.phone
            Connections {
                target: phone.box
                function onTextChanged() { page.controller.phone = phone.box.text }
            }
        }

        BoTickBox {
            value: page.controller.vip
            changeAction: value => page.controller.vip = value
        }

        PosNote {
            objectName: "customer-edit-error"
            visible: page.controller.error !== ""
            failure: true
            text: page.controller.error
        }
    }
}
