// The tappable box of the safe-drop faces (the can number, the amount): a
// heavier border while the keypad writes into it, red while in error, with
// an optional label above it.
import QtQuick
import Vantrel

Column {
    id: box

    property string label: ""
    property bool marked: false
    property bool error: false
    property var tapAction: null
    default property alias content: inside.data

    spacing: 8

    Text {
        visible: box.label !== ""
        text: box.label
        textFormat: Text.PlainText
        font: PosText.body.withSize(22).withWeight(700).font
        color: box.marked ? PosColor.ink : PosColor.inkSoft
    }

    Rectangle {
        id: inside
        width: box.width
        height: 72
        radius: 10
        color: box.marked || box.error ? PosColor.surface : PosColor.sunken
        border.width: box.marked || box.error ? 3 : 1
        border.color: box.error ? PosColor.bad : box.marked ? PosColor.ink : PosColor.line

        MouseArea {
            anchors.fill: parent
            z: -1
            onClicked: if (typeof box.tapAction === "function") box.tapAction()
        }
    }
}
