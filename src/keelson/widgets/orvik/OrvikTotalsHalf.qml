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
    // Rows' worth of room kept under the figure. The halves of one block keep
    // the same room, so their figures get the same box and share a baseline.
    property int rowRoom: rows.length

    readonly property font rowFont: Orvik.uiFont(half.style, 18, 500)
    readonly property real rowHeight: Math.ceil(rowMetrics.height) + 4

    FontMetrics {
        id: rowMetrics
        font: half.rowFont
    }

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
        anchors.bottom: parent.bottom
        anchors.bottomMargin: half.rowRoom * half.rowHeight
        width: parent.width

        // Fitted to the height alone, the figure stands in the middle of its
        // box; its baseline stays there when a wide figure shrinks further.
        readonly property real heightFit: Math.min(1, valueText.implicitHeight > 0 ? height / valueText.implicitHeight : 1)
        readonly property real fit: Math.min(heightFit, valueText.implicitWidth > 0 ? width / valueText.implicitWidth : 1)
        readonly property real baselineY: (height - valueText.implicitHeight * heightFit) / 2
                                         + valueText.baselineOffset * heightFit

        Text {
            id: valueText
            objectName: half.valueKey
            transformOrigin: Item.TopLeft
            scale: figure.fit
            y: figure.baselineY - baselineOffset * figure.fit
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
                height: half.rowHeight

                Text {
                    id: rowLabel
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - rowValue.implicitWidth - 12
                    text: modelData.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: half.rowFont
                    color: "#2B3644"
                }
                Text {
                    id: rowValue
                    objectName: modelData.key
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.value
                    textFormat: Text.PlainText
                    font: half.rowFont
                    color: "#2B3644"
                }
            }
        }
    }
}
