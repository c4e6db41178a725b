// Today, the last 7 days or the last 30 days, as one segmented control.
import QtQuick
import Vantrel
import Vantrel.BackOffice

Rectangle {
    id: picker

    // The chosen period by name: "today", "last7" or "last30".
    property string period: "today"
    property var onPick: null

    implicitWidth: row.width + 3
    implicitHeight: 44
    radius: 10
    color: "transparent"
    border.width: 1.5
    border.color: PosColor.line

    Row {
        id: row
        x: 1.5
        y: 1.5
        height: picker.height - 3

        Repeater {
            model: BoRules.periods()

            Rectangle {
                required property var modelData
                readonly property bool chosen: modelData.name === picker.period
                objectName: "back-office-period-" + modelData.name
                width: label.implicitWidth + 32
                height: row.height
                radius: 8.5
                color: chosen ? (OrvikScope.present ? "#1F62DC" : PosColor.ink) : "transparent"

                Text {
                    id: label
                    anchors.centerIn: parent
                    text: parent.modelData.label
                    textFormat: Text.PlainText
                    font: OrvikScope.present ? Orvik.uiFont(OrvikScope.of, 16, 600)
                                             : Qt.font({ family: PosText.body.family, pixelSize: 16, weight: Font.DemiBold })
                    color: parent.chosen ? "white" : PosColor.ink
                }
                MouseArea {
                    anchors.fill: parent
                    // The chosen one again too: the page decides what that means.
                    onClicked: if (typeof picker.onPick === "function") picker.onPick(parent.modelData.name)
                }
            }
        }
    }
}
