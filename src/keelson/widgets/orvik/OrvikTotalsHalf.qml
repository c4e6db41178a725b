// One half of the totals block: its label, the big figure taking the free
// height (scaled down to fit, never up), and the half's extra rows.
import QtQuick
import Vantrel

Item {
    id: half

    required property var style
    property string label
    property string value
    property color valueColour: "#0F1B2E"
    property string valueKey
    // [{label, value, key}] under the figure.
    property var rows: []

    Text {
        id: labelText
        width: parent.width
        text: half.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: half.style.classic ? Orvik.bigFont(half.style, 34) : Orvik.uiFont(half.style, 16, 700, 1.2)
        color: half.style.classic ? "#222222" : "#4A5B70"
    }

    Item {
        id: figure
        anchors.top: labelText.bottom
        anchors.bottom: extra.top
        width: parent.width

        Text {
            objectName: half.valueKey
            anchors.verticalCenter: parent.verticalCenter
            transformOrigin: Item.Left
            scale: Math.min(1, implicitWidth > 0 ? figure.width / implicitWidth : 1,
                            implicitHeight > 0 ? figure.height / implicitHeight : 1)
            text: half.value
            textFormat: Text.PlainText
            font: Orvik.bigFont(half.style, 80)
            color: half.valueColour
        }
    }

    Column {
        id: extra
        anchors.bottom: parent.bottom
        width: parent.width

        Repeater {
            model: half.rows
            Item {
                required property var modelData
                width: extra.width
                height: rowLabel.implicitHeight + 4

                Text {
                    id: rowLabel
                    text: modelData.label
                    textFormat: Text.PlainText
                    font: Orvik.uiFont(half.style, 18, 500)
                    color: "#2B3644"
                }
                Text {
                    objectName: modelData.key
                    anchors.right: parent.right
                    text: modelData.value
                    textFormat: Text.PlainText
                    font: Orvik.uiFont(half.style, 18, 500)
                    color: "#2B3644"
                }
            }
        }
    }
}
