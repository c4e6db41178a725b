// A pay key of the layout (cash, card or voucher): its words and amount, in
// the tender's colours; drawn faded and deaf while it may not be used.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Rectangle {
    id: payKey

    required property PayKeysPanel panel
    // "cash", "card" or "voucher".
    property string tender: "cash"

    readonly property bool usable: { panel.busy; panel.leftText; panel.handedText; return panel.keyEnabled(tender) }
    readonly property var colours: KeyLook.tenderColours(tender)

    radius: 14
    color: colours.fill
    border.color: colours.border
    border.width: 1
    opacity: usable ? 1 : 0.45

    Row {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 16)
        spacing: 8
        PosIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: payKey.tender === "card" ? "credit_card" : payKey.tender === "voucher" ? "confirmation_number" : "payments"
            size: 24
            color: payKey.colours.ink
        }
        Text {
            objectName: "pay-key-text-" + payKey.tender
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, payKey.width - 16 - 32)
            text: { payKey.panel.leftText; payKey.panel.handedText; payKey.panel.busy; return payKey.panel.keyText(payKey.tender) }
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            font: PosText.button.withSize(19).withWeight(700).font
            color: payKey.colours.ink
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: payKey.usable
        onClicked: payKey.panel.pay(payKey.tender)
    }
}
