// A basket line's name and, above one, its quantity: on one line, the name
// shortened in the middle when it is too long, the quantity never cut.
import QtQuick
import Vantrel.CustomerDisplay

Item {
    id: item

    property string name
    property int qty: 1
    property font font
    property color color
    property color markColor
    readonly property string mark: DisplayText.mark(qty)

    implicitHeight: shown.implicitHeight

    Row {
        anchors.verticalCenter: parent.verticalCenter
        Text {
            id: shown
            objectName: "display-item-name"
            text: DisplayText.itemName(item.name, item.mark, item.font, item.width)
            textFormat: Text.PlainText
            wrapMode: Text.NoWrap
            font: item.font
            color: item.color
        }
        Text {
            objectName: "display-item-qty"
            visible: item.mark !== ""
            text: item.mark
            textFormat: Text.PlainText
            wrapMode: Text.NoWrap
            font: item.font
            color: item.markColor
        }
    }
}
