// The icon and amount at the top of every card window.
import QtQuick
import Vantrel

Row {
    id: row

    property string icon: "credit_card"
    property string amountText: ""
    property bool failed: false

    spacing: 14

    PosIcon {
        objectName: "card-amount-icon"
        anchors.verticalCenter: parent.verticalCenter
        name: row.icon
        size: 40
        color: row.failed ? PosColor.warn : PosColor.ink
    }

    Text {
        objectName: "card-amount"
        anchors.verticalCenter: parent.verticalCenter
        visible: row.amountText !== ""
        text: row.amountText
        textFormat: Text.PlainText
        font: PosText.mono(PosColor.ink, 40, 700).font
        color: PosColor.ink
    }
}
