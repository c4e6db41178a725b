// The basket's lines, always showing the newest at the bottom; it cannot be
// scrolled by hand. When earlier lines are out of view, the top of the list
// fades and the count line says how many items are above.
import QtQuick
import Vantrel
import Vantrel.CustomerDisplay

Item {
    id: list

    property var rows: []
    property var ink
    readonly property real hidden: Math.max(0, lines.contentHeight - lines.height)
    readonly property string earlierText: DisplayText.earlierItems(rows, hidden)

    ListView {
        id: lines
        objectName: "display-lines"
        anchors.fill: parent
        interactive: false
        clip: true
        model: list.rows
        property bool laidOut: false

        delegate: Item {
            required property var modelData
            width: lines.width
            height: modelData.saving ? 36 : 46

            DisplayItemName {
                visible: !parent.modelData.saving
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.right: itemAmount.left
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                name: parent.modelData.name
                qty: parent.modelData.qty
                font: PosText.body.withSize(26).withWeight(500).font
                color: list.ink.ink
                markColor: list.ink.muted
            }
            Text {
                id: itemAmount
                visible: !parent.modelData.saving
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: parent.modelData.amount
                textFormat: Text.PlainText
                font: PosText.mono(list.ink.ink, 26, 500).font
                color: list.ink.ink
            }
            Text {
                objectName: "display-saving-label"
                visible: parent.modelData.saving
                anchors.left: parent.left
                anchors.leftMargin: 34
                anchors.right: savingAmount.left
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: parent.modelData.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: PosText.body.withSize(22).withWeight(600).font
                color: list.ink.green
            }
            Text {
                id: savingAmount
                visible: parent.modelData.saving
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: parent.modelData.amount
                textFormat: Text.PlainText
                font: PosText.mono(list.ink.green, 22, 600).font
                color: list.ink.green
            }
        }

        // The newest line stays in view: at once after the first layout,
        // then eased to it after every change.
        function toEnd() {
            if (height <= 0)
                return;
            const end = Math.max(0, contentHeight - height);
            if (!laidOut) {
                contentY = end;
                laidOut = true;
            } else if (Math.abs(contentY - end) > 0.5) {
                follow.stop();
                follow.to = end;
                follow.start();
            }
        }
        onContentHeightChanged: toEnd()
        onHeightChanged: toEnd()

        NumberAnimation {
            id: follow
            target: lines
            property: "contentY"
            duration: 250
            easing.type: Easing.OutCubic
        }
    }

    Rectangle {
        objectName: "display-lines-fade"
        visible: list.hidden > 0
        width: parent.width
        height: 46
        gradient: Gradient {
            GradientStop {
                position: 0
                color: list.ink.surface
            }
            GradientStop {
                position: 1
                color: Qt.rgba(list.ink.surface.r, list.ink.surface.g, list.ink.surface.b, 0)
            }
        }
    }
}
