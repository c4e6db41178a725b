// Where a receipt's paper goes in the history dialogs: the printable lines. Until the paper view draws them as the printer does,
// the text lines stand here in the receipt face, one per row.
import QtQuick
import Vantrel

Item {
    id: slot

    objectName: "receipt-paper-slot"
    property var lines: []

    implicitWidth: 360
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: slot.width

        Repeater {
            model: slot.lines

            Text {
                required property var modelData
                width: column.width
                visible: modelData.kind === "text"
                text: modelData.text
                textFormat: Text.PlainText
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                horizontalAlignment: modelData.align === "center" ? Text.AlignHCenter
                                     : modelData.align === "right" ? Text.AlignRight : Text.AlignLeft
                font.family: PosText.mono().family
                font.pixelSize: modelData.size === "large" ? 18 : modelData.size === "small" ? 11 : 13
                font.weight: modelData.bold ? Font.Bold : Font.Normal
                color: PosColor.ink
            }
        }
    }
}
