// The number pad beside the product box: digits, 00, delete, clear and
// Enter. A key acts as the finger goes down and never takes the keyboard
// focus, so the product box keeps it.
import QtQuick
import Vantrel

PosCard {
    id: pad

    // Called with the key's id: "0" to "9", "00", "back", "clear", "enter".
    property var keyAction: null

    readonly property var rows: [
        [{ id: "7" }, { id: "8" }, { id: "9" }],
        [{ id: "4" }, { id: "5" }, { id: "6" }],
        [{ id: "1" }, { id: "2" }, { id: "3" }],
        [{ id: "00" }, { id: "0" }, { id: "back", icon: "backspace", style: "delete" }],
        [{ id: "clear", face: "C", style: "muted" }, { id: "enter", face: "Enter", style: "strong", share: 2 }]
    ]

    padding: 8
    color: PosColor.white
    implicitWidth: 320
    implicitHeight: 360

    Column {
        anchors.fill: parent

        Repeater {
            model: pad.rows
            delegate: Row {
                id: row
                required property var modelData
                readonly property int shares: modelData.reduce((sum, key) => sum + (key.share || 1), 0)
                width: parent.width
                height: parent.height / pad.rows.length

                Repeater {
                    model: row.modelData
                    delegate: Item {
                        id: slot
                        required property var modelData
                        readonly property string style: modelData.style || "plain"
                        width: row.width * (modelData.share || 1) / row.shares
                        height: row.height

                        Rectangle {
                            objectName: "pad-" + slot.modelData.id
                            anchors.fill: parent
                            anchors.margins: 4
                            radius: 12
                            border.width: 1
                            color: touch.pressed ? Qt.darker(ground, 1.08) : ground
                            readonly property color ground: slot.style === "muted" ? PosColor.greyFill
                                                          : slot.style === "delete" ? PosColor.redFill
                                                          : slot.style === "strong" ? PosColor.ink
                                                          : PosColor.white
                            border.color: slot.style === "delete" ? PosColor.redBorder
                                        : slot.style === "strong" ? PosColor.ink
                                        : PosColor.line

                            Text {
                                anchors.centerIn: parent
                                width: parent.width - 12
                                horizontalAlignment: Text.AlignHCenter
                                visible: !slot.modelData.icon
                                text: slot.modelData.face || slot.modelData.id
                                textFormat: Text.PlainText
                                fontSizeMode: Text.HorizontalFit
                                minimumPixelSize: 10
                                color: slot.style === "strong" ? PosColor.white : PosColor.ink
                                font.family: slot.style === "strong" ? PosText.button.family : PosText.mono().family
                                font.pixelSize: slot.style === "strong" ? 18 : 22
                                font.weight: Font.DemiBold
                            }
                            PosIcon {
                                anchors.centerIn: parent
                                visible: !!slot.modelData.icon
                                name: slot.modelData.icon || ""
                                size: 24
                                color: PosColor.redInk
                            }
                            // Acts on the press; keeps no focus of its own.
                            MouseArea {
                                id: touch
                                anchors.fill: parent
                                onPressed: if (typeof pad.keyAction === "function") pad.keyAction(slot.modelData.id)
                            }
                        }
                    }
                }
            }
        }
    }
}
