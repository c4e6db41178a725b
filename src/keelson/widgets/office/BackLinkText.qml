// The back link at the top of a back-office page: a chevron and the words of
// the page to go back to, darkened and underlined while pointed at or focused.
import QtQuick
import Vantrel

Item {
    id: link

    objectName: "back-link"
    property string label
    property var action: null

    readonly property bool acts: typeof action === "function"
    readonly property bool lit: hover.hovered || activeFocus
    readonly property color tone: lit ? PosColor.ink : PosColor.muted

    implicitWidth: row.implicitWidth
    implicitHeight: 40
    activeFocusOnTab: true

    Accessible.role: Accessible.Link
    Accessible.name: label
    Accessible.onPressAction: if (acts) action()

    Keys.onReturnPressed: if (acts) action()
    Keys.onEnterPressed: if (acts) action()
    Keys.onSpacePressed: if (acts) action()

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        PosIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron_left"
            size: 22
            color: link.tone
        }
        Text {
            id: words
            objectName: "back-link-label"
            anchors.verticalCenter: parent.verticalCenter
            text: link.label
            textFormat: Text.PlainText
            font: PosText.body.withSize(18).withWeight(500).font
            color: link.tone

            Rectangle {
                objectName: "back-link-underline"
                visible: link.lit
                y: words.baselineOffset + 2
                width: words.width
                height: 1
                color: PosColor.ink
            }
        }
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }

    MouseArea {
        anchors.fill: parent
        enabled: link.acts
        cursorShape: Qt.PointingHandCursor
        onClicked: link.action()
    }
}
