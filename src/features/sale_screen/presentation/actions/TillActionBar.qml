// The action bar: a row of icon buttons the layout places on the sale screen.
// A disabled entry keeps its words and icon, faded; the recall entry carries
// a dot while a sale is on hold.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Rectangle {
    id: bar

    required property TillActionBarController controller
    // The signed-in person (a TillProfile): the profile entry shows their
    // avatar instead of its icon when given.
    property var profile: null

    objectName: "till-action-bar"
    color: PosColor.surface
    radius: PosTheme.dialogRadius
    implicitHeight: 88

    Row {
        id: row
        anchors.fill: parent
        anchors.margins: 6
        spacing: 4

        Repeater {
            model: bar.controller.entries

            Rectangle {
                id: entry
                required property var modelData

                objectName: modelData.key
                width: (row.width - row.spacing * (bar.controller.entries.length - 1)) / Math.max(1, bar.controller.entries.length)
                height: row.height
                radius: 10
                enabled: modelData.enabled
                opacity: enabled ? 1 : 0.4
                color: tap.pressed ? PosColor.line : "transparent"

                Accessible.role: Accessible.Button
                Accessible.name: modelData.label

                Column {
                    anchors.centerIn: parent
                    width: parent.width - 8
                    spacing: 4

                    Item {
                        width: parent.width
                        height: 30

                        PosIcon {
                            id: glyph
                            visible: !avatar.active
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: entry.modelData.icon
                            outlined: true
                            size: 28
                            color: PosColor.ink
                        }
                        Loader {
                            id: avatar
                            anchors.horizontalCenter: parent.horizontalCenter
                            active: entry.modelData.id === "profile" && bar.profile !== null
                            sourceComponent: Component {
                                // The entry itself carries the key.
                                TillProfileIcon { objectName: ""; profile: bar.profile; size: 28 }
                            }
                        }
                        Rectangle {
                            objectName: "held-dot"
                            visible: entry.modelData.heldDot
                            width: 10
                            height: 10
                            radius: 5
                            color: PosColor.warn
                            x: glyph.x + glyph.width - 4
                            y: 0
                        }
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: entry.modelData.label
                        textFormat: Text.PlainText
                        // Long words wrap to a second line rather than shrink.
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        lineHeight: 0.9
                        font: PosText.muted.withSize(15).font
                        color: PosColor.ink
                    }
                }

                MouseArea {
                    id: tap
                    anchors.fill: parent
                    onClicked: bar.controller.run(entry.modelData.id)
                }
            }
        }
    }
}
