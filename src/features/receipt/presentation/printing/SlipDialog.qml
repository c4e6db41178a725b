// The slip dialog: the slip's title and key figures in large type, "Close"
// and the print button. A tap outside does not close it.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Receipt

Item {
    id: root

    required property SlipDialogController controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    PosDialogFrame {
        id: frame
        objectName: "slip-dialog"
        title: root.controller.title
        titleSize: 42
        maxWidth: 640
        closePolicy: Popup.NoAutoClose
        closeKey: "close-receipt"
        closeHeight: 112
        closeWidth: 200
        closeTextSize: 30
        closeAction: () => root.controller.close()
        action: printButton
        onClosed: root.controller.close()

        Column {
            width: parent.width
            spacing: 4

            Repeater {
                model: root.controller.figures

                Item {
                    id: row
                    required property var modelData
                    width: parent.width
                    height: 116

                    Text {
                        id: label
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.label
                        textFormat: Text.PlainText
                        font.family: PosText.h1.family
                        font.pixelSize: 38
                        font.weight: Font.DemiBold
                        color: PosColor.ink
                    }

                    Text {
                        objectName: row.modelData.key
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - label.width - 24
                        height: parent.height
                        text: row.modelData.value
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignRight
                        verticalAlignment: Text.AlignVCenter
                        font: PosText.mono(PosColor.ink, 96, 800).font
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 24
                        color: PosColor.ink
                    }
                }
            }
        }
    }

    Component {
        id: printButton
        ReceiptPrintButton {
            objectName: "print-receipt"
            height: 112
            fontSize: 30
            printAction: root.controller.printAction
        }
    }
}
