// A tile of the till's menu grid and of the back office's home page: an icon,
// a title and a sub-title on a card, with a shield mark when the action needs
// a manager's approval. A disabled tile is faded and ignores taps.
import QtQuick
import Vantrel

PosCard {
    id: tile

    property string icon
    property bool iconOutlined: false
    property string title
    property string subtitle
    // What a tap does while the tile is enabled.
    property var tapAction: null
    property bool compact: false
    property bool needsApproval: false

    padding: compact ? 10 : 14
    action: enabled ? tapAction : null
    opacity: enabled ? 1 : 0.45
    implicitWidth: 200
    implicitHeight: compact ? 96 : 132

    Accessible.role: Accessible.Button
    Accessible.name: title

    PosIcon {
        name: tile.icon
        outlined: tile.iconOutlined
        size: 26
        color: PosColor.ink
    }

    PosIcon {
        objectName: "needs-approval"
        anchors.right: parent.right
        visible: tile.needsApproval
        name: "shield"
        outlined: true
        size: 18
        color: PosColor.warn
        Accessible.name: "Needs approval"
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Text {
            objectName: "menu-tile-title"
            width: parent.width
            text: tile.title
            textFormat: Text.PlainText
            maximumLineCount: 1
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 6
            font: PosText.h3.withSize(20).font
            color: PosText.h3.color
        }
        Text {
            width: parent.width
            text: tile.subtitle
            textFormat: Text.PlainText
            maximumLineCount: 1
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 6
            font: PosText.muted.withSize(15).font
            color: PosText.muted.color
        }
    }
}
