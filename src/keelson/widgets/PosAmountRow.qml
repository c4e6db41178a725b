// One row of a summary: a label on the left and an amount on the right, larger
// and darker for a total.
import QtQuick
import Vantrel

Item {
    id: row

    property string label
    property string amount
    property bool total: false
    // Colours both label and amount when set (transparent: the row's own colours).
    property color color: "transparent"

    readonly property var labelStyle: PosLooks.amountLabel(total, color)
    readonly property var amountStyle: PosLooks.amountValue(total, color)

    implicitWidth: labelText.implicitWidth + amountText.implicitWidth + 16
    implicitHeight: Math.max(labelText.implicitHeight, amountText.implicitHeight) + 6

    Text {
        id: labelText
        anchors.left: parent.left
        anchors.right: amountText.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: row.labelStyle.font
        color: row.labelStyle.color
    }

    Text {
        id: amountText
        objectName: "amount"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: row.amount
        textFormat: Text.PlainText
        font: row.amountStyle.font
        color: row.amountStyle.color
    }
}
