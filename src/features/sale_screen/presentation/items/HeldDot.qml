// A red dot at the upper right of an icon (the recall icon) while sales are held.
import QtQuick
import Vantrel

Item {
    id: dotted

    property bool held: false
    default property alias icon: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
    }
    Rectangle {
        objectName: "bar-held-dot"
        visible: dotted.held
        x: parent.width - width / 2 - 2
        y: -width / 2 + 2
        width: 10
        height: 10
        radius: 5
        color: PosColor.bad
        border.color: "white"
        border.width: 1.5
    }
}
