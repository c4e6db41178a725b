// Printable lines on screen as the receipt roll prints them: the receipt
// face, the three text sizes at the same overall width, logos, QR codes and
// barcodes, scaled to the width it is given and anchored at the top centre.
import QtQuick
import Vantrel
import Vantrel.Receipt

Item {
    id: paper

    required property ReceiptPaperModel paperModel

    implicitWidth: sheet.width
    implicitHeight: sheet.height * sheet.scale

    Column {
        id: sheet
        objectName: "receipt-paper"
        anchors.horizontalCenter: parent.horizontalCenter
        transformOrigin: Item.Top
        scale: width > 0 && paper.width > 0 ? paper.width / width : 1

        // Sets the paper's width: a full row of normal text.
        Text {
            id: sizer
            text: " ".repeat(paper.paperModel.columns)
            textFormat: Text.PlainText
            font: PosText.receipt(12).font
            height: 0
            wrapMode: Text.NoWrap
            Accessible.ignored: true
        }

        Repeater {
            model: paper.paperModel.groups

            Column {
                id: group
                objectName: "receipt-part"
                required property var modelData

                Repeater {
                    model: group.modelData

                    Loader {
                        id: holder
                        required property var modelData
                        readonly property var line: modelData
                        width: sizer.width
                        sourceComponent: line.kind === "logo" ? logoLine
                                         : line.kind === "qr" ? qrLine
                                         : line.kind === "barcode" ? barcodeLine
                                         : textLine

                        Component {
                            id: textLine
                            Text {
                                objectName: "receipt-line"
                                width: sizer.width
                                text: holder.line.text
                                textFormat: Text.PlainText
                                wrapMode: Text.NoWrap
                                clip: true
                                color: PosText.receipt(12).color
                                font.family: PosText.receipt(12).family
                                font.pixelSize: holder.line.fontSize
                                font.weight: holder.line.weight
                                font.letterSpacing: holder.line.letterSpacing
                                font.kerning: false
                                lineHeightMode: Text.FixedHeight
                                lineHeight: PosText.linePixels(font, holder.line.lineHeight)
                                horizontalAlignment: holder.line.align === "center" ? Text.AlignHCenter
                                                     : holder.line.align === "right" ? Text.AlignRight
                                                     : Text.AlignLeft
                            }
                        }

                        Component {
                            id: logoLine
                            Item {
                                objectName: "receipt-logo"
                                width: sizer.width
                                height: 64
                                // Black and white as the printer prints it; an
                                // empty band while the logo is not on this PC.
                                ReceiptLogo {
                                    objectName: "receipt-logo-image"
                                    anchors.centerIn: parent
                                    height: 56
                                    width: parent.width
                                    paperModel: paper.paperModel
                                    address: holder.line.data
                                }
                            }
                        }

                        Component {
                            id: qrLine
                            Item {
                                width: sizer.width
                                height: 116
                                QrCodeSymbol {
                                    objectName: "receipt-qr"
                                    y: 4
                                    width: 108
                                    height: 108
                                    x: holder.line.align === "center" ? (parent.width - width) / 2
                                       : holder.line.align === "right" ? parent.width - width : 0
                                    text: holder.line.data
                                }
                            }
                        }

                        Component {
                            id: barcodeLine
                            Item {
                                width: sizer.width
                                height: bars.height + 6
                                BarcodeView {
                                    id: bars
                                    objectName: "receipt-barcode"
                                    y: 3
                                    height: holder.line.align === "left" ? 18 : 40
                                    x: holder.line.align === "center" ? (parent.width - width) / 2
                                       : holder.line.align === "right" ? parent.width - width : 0
                                    text: holder.line.data
                                    barcodeType: holder.line.barcodeType
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
