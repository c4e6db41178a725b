// A row of tabs over a light rule; it scrolls sideways when wider than the page.
import QtQuick
import Vantrel

Flickable {
    id: tabs

    property var labels: []
    property int selected: 0
    property var onTap: null

    implicitHeight: 44
    contentWidth: row.width
    contentHeight: height
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Rectangle {
        y: tabs.height - 1.5
        width: Math.max(tabs.width, row.width)
        height: 1.5
        color: PosColor.line
    }

    Row {
        id: row
        height: tabs.height

        Repeater {
            model: tabs.labels

            Item {
                required property string modelData
                required property int index
                readonly property bool chosen: index === tabs.selected
                objectName: "back-office-tab-" + modelData
                width: label.implicitWidth + 36
                height: row.height

                Text {
                    id: label
                    anchors.centerIn: parent
                    text: parent.modelData
                    textFormat: Text.PlainText
                    font: OrvikScope.present ? Orvik.uiFont(OrvikScope.of, 17, 600)
                                             : Qt.font({ family: PosText.body.family, pixelSize: 17, weight: Font.DemiBold })
                    color: parent.chosen ? PosColor.ink : PosColor.muted
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 3
                    visible: parent.chosen
                    color: OrvikScope.present ? "#1F62DC" : PosColor.ink
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: if (typeof tabs.onTap === "function") tabs.onTap(parent.index)
                }
            }
        }
    }
}
