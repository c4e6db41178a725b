// The clock item of the layout: the till clock on a white ground, carrying the
// device status icons when the item is wide enough for them.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Rectangle {
    id: clockItem

    required property TillStatus status
    property bool withIcons: false
    // The till clock; the shell gives it.
    property Component clock: null
    property string align: "center"
    property string valign: "middle"

    color: "white"

    Item {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        Loader {
            id: content
            x: clockItem.align === "left" ? 0 : clockItem.align === "right" ? parent.width - width : (parent.width - width) / 2
            y: clockItem.valign === "top" ? 0 : clockItem.valign === "bottom" ? parent.height - height : (parent.height - height) / 2
            sourceComponent: clockItem.withIcons ? boxWithClock : clockAlone
        }
    }

    Component {
        id: boxWithClock
        TillStatusBox {
            status: clockItem.status
            clock: clockItem.clock
        }
    }
    Component {
        id: clockAlone
        Loader {
            objectName: "till-clock-slot"
            sourceComponent: clockItem.clock
        }
    }
}
