// A one-dimensional barcode of receipt text at a given height, as wide as the
// on-screen paper gives barcodes of its type.
import QtQuick
import Vantrel.Receipt

BarcodeBars {
    id: view

    // 16 logical pixels a character and 22 more for Code 39, 11 and 22 for Code 128.
    width: text.length * (barcodeType === "code39" ? 16 : 11) + 22
    height: 40

    Accessible.role: Accessible.Graphic
    Accessible.name: "Barcode"
}
