// A caption above an input control, with space below the whole field.
import QtQuick
import Vantrel

Column {
    id: field

    property string label
    // Space below the field: 12 between fields, 0 for the last of a group.
    property real gap: 12
    default property alias child: holder.data

    spacing: 0

    Text {
        objectName: "field-label"
        width: field.width
        text: field.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: PosText.body.withSize(13).withWeight(600).font
        color: PosColor.inkSoft
    }
    Item { width: 1; height: 6 }
    Item {
        id: holder
        width: field.width
        height: childrenRect.height
    }
    Item {
        objectName: "field-gap"
        width: 1
        height: field.gap
    }
}
