// Shown in an edit page's title row while it has unsaved changes.
import QtQuick
import Vantrel

Text {
    objectName: "unsaved-changes"
    height: 48
    verticalAlignment: Text.AlignVCenter
    text: "Unsaved changes"
    textFormat: Text.PlainText
    font.family: PosText.muted.family
    font.pixelSize: 16
    color: PosText.muted.color
}
