// What a list shows when it has nothing: a grey icon, a title and a message,
// centred in the space offered.
import QtQuick
import Vantrel

Item {
    id: empty

    property string icon
    property bool iconOutlined: false
    property string title
    property string message

    implicitWidth: column.implicitWidth + 48
    implicitHeight: column.implicitHeight + 48

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.max(0, empty.width - 48)
        spacing: 0

        PosIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: empty.icon
            outlined: empty.iconOutlined
            size: 48
            color: PosColor.disabled
        }
        Item { width: 1; height: 12 }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: empty.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: PosText.h3.font
            lineHeightMode: Text.FixedHeight
            lineHeight: PosText.linePixels(font, PosText.h3.lineHeight)
            color: PosText.h3.color
        }
        Item { width: 1; height: 4 }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: empty.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: PosText.muted.font
            lineHeightMode: Text.FixedHeight
            lineHeight: PosText.linePixels(font, PosText.muted.lineHeight)
            color: PosText.muted.color
        }
    }
}
