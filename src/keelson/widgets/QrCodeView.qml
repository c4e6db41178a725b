// A QR code of a text in a white rounded square of the given side (a receipt
// link on the receipt preview, the thank-you screen of the customer display).
import QtQuick
import Vantrel

Rectangle {
    id: view

    property string text
    property real size: 108
    readonly property alias version: symbol.version
    readonly property alias modulesPerSide: symbol.modulesPerSide

    width: size
    height: size
    radius: 12
    color: "white"
    border.color: PosColor.line
    border.width: 1

    Accessible.role: Accessible.Graphic
    Accessible.name: "QR code"

    QrCodeSymbol {
        id: symbol
        x: 10
        y: 10
        width: Math.min(view.width, view.height) - 20
        height: width
        text: view.text
    }
}
