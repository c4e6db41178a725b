// A row of "Sale complete": the label on the left and the amount on the right,
// the change larger and in the success colour.
import QtQuick
import Vantrel

Item {
    id: row

    property string label
    property string value
    property bool emphasised: false

    implicitHeight: Math.max(words.implicitHeight, amount.implicitHeight)

    Text {
        id: words
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        textFormat: Text.PlainText
        font: PosText.body.withSize(row.emphasised ? 30 : 26).font
        color: PosText.body.color
    }
    Text {
        id: amount
        objectName: "value"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: row.value
        textFormat: Text.PlainText
        font: PosText.mono(row.emphasised ? PosColor.good : PosColor.ink, row.emphasised ? 64 : 34, 700).font
        color: row.emphasised ? PosColor.good : PosColor.ink
    }
}
