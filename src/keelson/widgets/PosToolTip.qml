// The till's tooltip: small white words on ink with rounded corners, in the
// interface face, rather than the toolkit's own look.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel

ToolTip {
    id: tip

    contentItem: Text {
        objectName: "tooltip-text"
        text: tip.text
        textFormat: Text.PlainText
        font: PosText.body.withSize(13).font
        color: PosColor.onInk
    }
    background: Rectangle {
        objectName: "tooltip-background"
        radius: 6
        color: PosColor.ink
    }
}
