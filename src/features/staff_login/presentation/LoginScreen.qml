// The sign-in screen: the steps of approving this PC as a till (e-mail and
// password, two-step code, shop, till, ready) and, once it is a till, staff
// signing in with their Staff ID or name and PIN. Which step shows, every
// text that changes and every check come from the controller.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.StaffLogin

Item {
    id: screen
    objectName: "login-screen"

    required property LoginController controller
    readonly property int step: controller.step
    readonly property bool staffStep: step === LoginController.Staff
    // The till's update line under the form, given by the app.
    property Component updateFooter: null

    // Fills whatever shows it; laid out for 1440 × 900.
    width: parent ? parent.width : 1440
    height: parent ? parent.height : 900

    Component.onCompleted: controller.shown()

    AuthShell {
        anchors.fill: parent
        title: "Welcome back"
        titleSecond: "to the till"
        lead: screen.controller.lead
        points: ["One sign-in, straight to selling", "Keeps selling when the internet drops",
                 "Your back office on the same screen"]
        cardHeight: screen.staffStep ? 640 : 540
        footer: screen.updateFooter
        keypad: screen.staffStep ? staffKeypad : null
        form: screen.step === LoginController.Code ? codeStep
              : screen.step === LoginController.TwoStepSetup ? twoStepSetupStep
              : screen.step === LoginController.Shop ? shopStep
              : screen.step === LoginController.Till ? tillStep
              : screen.step === LoginController.Ready ? readyStep
              : screen.staffStep ? staffStep
              : ownerStep
    }

    component Heading: Text {
        width: parent ? parent.width : 0
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font: PosText.h2.withSize(24).font
        color: PosColor.ink
    }

    component Line: Text {
        width: parent ? parent.width : 0
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font: PosText.body.font
        lineHeightMode: Text.FixedHeight
        lineHeight: PosText.linePixels(font, 1.45)
        color: PosColor.inkSoft
    }

    component ErrorNote: PosNote {
        objectName: "auth-error"
        width: parent ? parent.width : 0
        visible: screen.controller.hasError
        failure: true
        text: screen.controller.error
    }

    component Busy: Item {
        width: parent ? parent.width : 0
        height: screen.controller.busy ? 36 : 0
        visible: screen.controller.busy
        BusyIndicator {
            anchors.centerIn: parent
            width: 32
            height: 32
            running: parent.visible
        }
    }

    // A tappable row of the shop and till lists: an icon, a name and a line under it.
    component ChoiceCard: PosCard {
        id: card
        property string icon
        property string name
        property string detail
        property color detailColor: PosColor.muted
        property int detailWeight: 400
        width: parent ? parent.width : 0
        height: Math.max(64, texts.implicitHeight + 2 * padding)
        padding: 14

        PosIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: card.icon
            outlined: true
            size: 24
            color: PosColor.inkSoft
        }
        Column {
            id: texts
            x: 40
            width: parent.width - 40
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                width: parent.width
                text: card.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: PosText.body.withWeight(600).font
                color: PosColor.ink
            }
            Text {
                objectName: card.objectName + "-detail"
                width: parent.width
                visible: text !== ""
                text: card.detail
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: PosText.body.withSize(13.5).withWeight(card.detailWeight).font
                color: card.detailColor
            }
        }
    }

    Component {
        id: ownerStep
        Column {
            spacing: 16

            Heading { text: "Approve this till" }
            Line { text: "Owner or manager: sign in once to approve this PC." }
            PosNote {
                objectName: "till-moved-note"
                width: parent.width
                visible: screen.controller.tillMoved
                text: "This till was moved to another PC. Approve it again to use it here."
            }
            AuthField {
                width: parent.width
                label: "Email"
                icon: "mail"
                hint: "you@yourshop.co.uk"
                inputMethodHints: Qt.ImhEmailCharactersOnly
                autofocus: true
                text: screen.controller.email
                changeAction: typed => screen.controller.typeEmail(typed)
                submitAction: () => passwordField.box.forceActiveFocus()
                Component.onCompleted: box.EnterKey.type = Qt.EnterKeyNext
            }
            AuthField {
                id: passwordField
                width: parent.width
                label: "Password"
                icon: "lock"
                hint: "Your password"
                obscure: !screen.controller.showPassword
                toggleObscureAction: () => screen.controller.toggleShowPassword()
                text: screen.controller.password
                changeAction: typed => screen.controller.typePassword(typed)
                submitAction: () => screen.controller.signIn()
            }
            PosButton {
                objectName: "sign-in"
                width: parent.width
                height: 48
                label: screen.controller.signInLabel
                action: screen.controller.busy ? null : () => screen.controller.signIn()
            }
            ErrorNote {}
        }
    }

    Component {
        id: codeStep
        Column {
            spacing: 20

            Heading { text: "Type the code from your authenticator app" }
            CodeBoxes {
                width: parent.width
                text: screen.controller.code
                error: screen.controller.hasError
                enabled: !screen.controller.busy
                onTextChanged: screen.controller.typeCode(text)
            }
            PosButton {
                objectName: "two-step-continue"
                width: parent.width
                height: 48
                label: screen.controller.continueLabel
                action: screen.controller.canContinue ? () => screen.controller.continueWithCode() : null
            }
            ErrorNote {}
            AuthLink {
                objectName: "two-step-back"
                anchors.horizontalCenter: parent.horizontalCenter
                action: screen.controller.busy ? null : () => screen.controller.back()
            }
        }
    }

    Component {
        id: twoStepSetupStep
        Column {
            spacing: 20

            Heading { text: "Approve this till" }
            PosNote {
                objectName: "two-step-setup"
                width: parent.width
                text: "Set up two-step sign-in in the back office first, then try again."
            }
            PosButton {
                objectName: "two-step-back"
                width: parent.width
                height: 48
                label: "Back"
                action: screen.controller.busy ? null : () => screen.controller.back()
            }
        }
    }

    Component {
        id: shopStep
        Column {
            spacing: 12

            Heading { text: "Which shop is this PC in?" }
            Item { width: 1; height: 4 }
            Repeater {
                model: screen.controller.shops
                ChoiceCard {
                    required property var modelData
                    objectName: "shop-" + modelData.id
                    icon: "storefront"
                    name: modelData.name
                    detail: modelData.detail
                    action: screen.controller.busy ? null : () => screen.controller.chooseShop(modelData.id)
                }
            }
            Busy {}
            ErrorNote {}
            AuthLink {
                objectName: "shop-back"
                anchors.horizontalCenter: parent.horizontalCenter
                action: screen.controller.busy ? null : () => screen.controller.back()
            }
        }
    }

    Component {
        id: tillStep
        Column {
            id: tills
            spacing: 12

            Heading { text: "Which till is this PC?" }
            Line { text: "Choose its till, or add a new one for another counter." }
            Repeater {
                model: screen.controller.tills
                ChoiceCard {
                    required property var modelData
                    objectName: "till-" + modelData.id
                    icon: "point_of_sale"
                    name: modelData.name
                    detail: modelData.status
                    detailColor: modelData.recent ? PosColor.amberInk : PosColor.muted
                    detailWeight: modelData.recent ? 600 : 400
                    action: screen.controller.busy ? null
                                                   : () => screen.controller.chooseTill(modelData.id, tills)
                }
            }
            ChoiceCard {
                objectName: "new-till"
                icon: "add_circle"
                name: "Add a new till"
                action: screen.controller.busy ? null : () => screen.controller.addTill()
            }
            Busy {}
            ErrorNote {}
            AuthLink {
                objectName: "till-back"
                anchors.horizontalCenter: parent.horizontalCenter
                action: screen.controller.busy ? null : () => screen.controller.back()
            }
        }
    }

    Component {
        id: readyStep
        Column {
            spacing: 20

            Rectangle {
                objectName: "till-ready"
                width: parent.width
                height: readyTexts.implicitHeight + 48
                radius: 16
                color: PosColor.greenFill
                border.color: PosColor.greenBorder
                border.width: 1

                Column {
                    id: readyTexts
                    x: 24
                    y: 24
                    width: parent.width - 48
                    spacing: 8
                    PosIcon {
                        name: "check_circle"
                        size: 32
                        color: PosColor.greenInk
                    }
                    Text {
                        width: parent.width
                        text: "Your till is ready"
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        font: PosText.h2.font
                        color: PosColor.ink
                    }
                    Text {
                        objectName: "ready-till"
                        width: parent.width
                        text: screen.controller.readyLine
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        font: PosText.body.font
                        color: PosColor.inkSoft
                    }
                }
            }
            PosButton {
                objectName: "go-till"
                width: parent.width
                height: 48
                label: "Sign in to start"
                action: () => screen.controller.startSelling()
            }
        }
    }

    Component {
        id: staffStep
        Column {
            spacing: 20

            Heading { text: "Sign in" }
            Rectangle {
                objectName: "till-chip"
                width: parent.width
                height: chipTexts.implicitHeight + 24
                radius: 12
                color: PosColor.sunken
                border.color: PosColor.line
                border.width: 1

                PosIcon {
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    name: "point_of_sale"
                    outlined: true
                    size: 22
                    color: PosColor.inkSoft
                }
                Column {
                    id: chipTexts
                    x: 48
                    width: parent.width - 62
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        objectName: "till-shop"
                        width: parent.width
                        text: screen.controller.tillShop
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: PosText.body.withWeight(600).font
                        color: PosColor.ink
                    }
                    Text {
                        objectName: "till-business"
                        width: parent.width
                        text: screen.controller.tillBusiness
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: PosText.body.withSize(13.5).font
                        color: PosColor.muted
                    }
                }
            }
            StaffCodeFields {
                width: parent.width
                entry: screen.controller.entry
                pickerLabel: "Staff"
            }
        }
    }

    Component {
        id: staffKeypad
        StaffCodeKeypad {
            entry: screen.controller.entry
            actionLabel: "Sign in"
            busyLabel: "Signing in…"
        }
    }
}
