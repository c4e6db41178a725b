// A new person, or changes to one: the name, the role chips and, for someone
// already here, "Make inactive".
import QtQuick
import Vantrel
import Vantrel.BackOffice

BoPage {
    id: page

    required property PersonEditController controller

    backLabel: page.controller.backLabel
    title: page.controller.title
    onBack: () => page.controller.discard()
    Component.onCompleted: {
        page.controller.attach(page)
        Qt.callLater(() => nameBox.forceActiveFocus())
    }

    actions: [
        BoUnsaved {
            visible: page.controller.unsaved
        },
        BoAction {
            objectName: "discard-person"
            ghost: true
            label: "Discard"
            action: page.controller.busy ? null : () => page.controller.discard()
        },
        BoAction {
            objectName: "save-person"
            label: page.controller.saveLabel
            action: page.controller.saveEnabled ? () => page.controller.save() : null
        }
    ]

    BoEditCard {
        anchors.fill: parent

        PosField {
            label: "Name"

            PosTextInput {
                id: nameBox
                objectName: "person-name"
                width: parent.width
                height: 56
                text: page.controller.name
                onTextChanged: page.controller.setName(text)

                TouchField { capitalise: true }
            }
        }

        PosField {
            label: "Role"
            visible: page.controller.roleShown

            PosReasonChipGrid {
                objectName: "person-role"
                width: parent.width
                keyPrefix: "person-role"
                items: page.controller.roleItems
                selected: page.controller.chosenRole
                columns: page.controller.roleColumns
                chipHeight: 56
                spacing: 12
                fontSize: 19
                selectedColor: OrvikScope.present ? "#1F62DC" : "transparent"
                choose: value => page.controller.chooseRole(value)
            }
        }

        PosNote {
            objectName: "person-error"
            visible: page.controller.error !== ""
            failure: true
            text: page.controller.error
        }

        Item {
            visible: page.controller.inactiveShown
            height: 48

            Text {
                id: inactive
                objectName: "person-inactive"
                anchors.verticalCenter: parent.verticalCenter
                text: "Make inactive"
                textFormat: Text.PlainText
                font.family: PosText.body.family
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: page.controller.busy ? PosColor.muted : PosColor.bad

                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -8
                    enabled: !page.controller.busy
                    onClicked: page.controller.makeInactive()
                }
            }
        }
    }
}
