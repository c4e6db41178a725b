// After a sale: the shop's thank-you words and, when the shop wants it and
// the receipt has a link, its QR code.
import QtQuick
import Vantrel
import Vantrel.CustomerDisplay

Rectangle {
    id: thanks

    required property CustomerDisplayViewController view
    readonly property DisplayInk ink: DisplayInk { palette: thanks.view.ink }

    color: ink.surface

    Column {
        anchors.centerIn: parent
        width: parent.width - 144
        spacing: 0

        Text {
            objectName: "display-thanks-words"
            width: parent.width
            text: thanks.view.thanksWords
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font: PosText.h1.withSize(68).font
            color: thanks.ink.ink
        }

        Item {
            width: 1
            height: 40
            visible: thanks.view.showQr
        }

        QrCodeView {
            objectName: "display-thanks-qr"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: thanks.view.showQr
            size: 240
            text: thanks.view.receiptLink
        }

        Item {
            width: 1
            height: 20
            visible: thanks.view.showQr
        }

        Text {
            objectName: "display-thanks-scan"
            width: parent.width
            visible: thanks.view.showQr
            text: "Scan for your receipt"
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            font: PosText.body.withSize(26).font
            color: thanks.ink.ink
        }
    }
}
