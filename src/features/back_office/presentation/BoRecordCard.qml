// The card of a view page: the initial in a circle, the title, a pill, and a
// row per label and value.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.BackOffice

Flickable {
    id: view

    property string title
    property string pillText
    property string pillKind: "plain"
    // Maps of "label" and "value".
    property var rows: []

    contentWidth: width
    contentHeight: card.height
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Rectangle {
        id: card
        width: Math.min(640, view.width)
        x: (view.width - width) / 2
        height: content.height
        color: PosColor.surface
        radius: 14
        border.width: 1.5
        border.color: PosColor.line

        Column {
            id: content
            x: 24
            width: card.width - 48
            topPadding: 20

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 68
                height: 68
                radius: 34
                color: "#F4F3F0"

                Text {
                    objectName: "record-initial"
                    anchors.centerIn: parent
                    text: BoRules.initialOf(view.title)
                    textFormat: Text.PlainText
                    font.family: PosText.h2.family
                    font.weight: PosText.h2.weight
                    font.pixelSize: 28
                    color: PosColor.ink
                }
            }
            Item { width: 1; height: 8 }
            Text {
                objectName: "record-name"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: view.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: PosText.body.family
                font.pixelSize: 24
                color: PosColor.ink
            }
            Item { width: 1; height: 8 }
            BoPill {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: view.pillText !== ""
                text: view.pillText
                kind: view.pillKind
            }
            Item { width: 1; height: 16 }

            Repeater {
                model: view.rows

                Item {
                    required property var modelData
                    width: content.width
                    height: 60

                    Rectangle {
                        width: parent.width
                        height: 1
                        color: PosColor.divider
                    }
                    Text {
                        id: rowLabel
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.modelData.label
                        textFormat: Text.PlainText
                        font.family: PosText.body.family
                        font.pixelSize: 16
                        color: PosColor.muted
                    }
                    Text {
                        objectName: "record-" + parent.modelData.label
                        anchors.verticalCenter: parent.verticalCenter
                        x: rowLabel.width + 16
                        width: parent.width - x
                        horizontalAlignment: Text.AlignRight
                        text: parent.modelData.value
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: PosText.body.family
                        font.pixelSize: 19
                        font.weight: Font.DemiBold
                        color: PosColor.ink
                    }
                }
            }
        }
    }
}
