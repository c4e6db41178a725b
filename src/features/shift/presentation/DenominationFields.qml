// The counting control: one amount field per note and coin, grouped as notes
// and coins two to a row, the footer under them and the keypad beside. Keys
// from the keyboard and the keypad edit the selected field; the counter
// behind it holds every rule.
import QtQuick
import Vantrel
import Vantrel.Shift

FocusScope {
    id: root

    property DenominationCounter counter
    property Component footer: null

    readonly property real padWidth: 300
    readonly property real gap: 24

    implicitWidth: 930
    implicitHeight: Math.max(fields.implicitHeight, pad.implicitHeight)
    focus: true
    activeFocusOnTab: true

    Keys.onPressed: event => {
        event.accepted = root.counter ? root.counter.keyPressed(event.key, event.modifiers, event.text) : false
    }
    Component.onCompleted: forceActiveFocus()

    Column {
        id: fields
        width: root.width - root.padWidth - root.gap
        spacing: 14

        // Fixed models, so an edit updates the fields in place instead of
        // making them anew.
        Repeater {
            model: 2

            Column {
                id: group
                required property int index
                readonly property var list: !root.counter ? [] : index === 0 ? root.counter.notes : root.counter.coins
                visible: list.length > 0
                width: fields.width
                spacing: 8

                PosLabel {
                    text: group.index === 0 ? "Notes" : "Coins"
                }

                Grid {
                    columns: 2
                    columnSpacing: 10
                    rowSpacing: 8

                    Repeater {
                        model: group.list.length

                        Rectangle {
                            id: field
                            required property int index
                            readonly property var modelData: group.list[index] || ({})
                            objectName: modelData.key
                            width: (fields.width - 10) / 2
                            height: 52
                            radius: 12
                            color: modelData.problem ? PosColor.warnWash : PosColor.surface
                            border.width: modelData.selected ? 3 : 1
                            border.color: modelData.selected ? PosColor.ink
                                          : modelData.problem ? PosColor.warnLine : PosColor.line

                            Text {
                                id: name
                                anchors.left: parent.left
                                anchors.leftMargin: 14
                                anchors.verticalCenter: parent.verticalCenter
                                width: 62
                                text: field.modelData.label
                                textFormat: Text.PlainText
                                font: PosText.mono(PosColor.ink, 18, 700).font
                                color: PosColor.ink
                            }

                            Text {
                                objectName: field.modelData.problemKey
                                visible: field.modelData.problem
                                anchors.left: name.right
                                anchors.leftMargin: 6
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Check amount"
                                textFormat: Text.PlainText
                                font: PosText.body.withSize(14).withWeight(600).font
                                color: PosColor.warn
                            }

                            Text {
                                objectName: field.modelData.countKey
                                visible: field.modelData.pieces !== ""
                                anchors.left: name.right
                                anchors.leftMargin: 6
                                anchors.verticalCenter: parent.verticalCenter
                                text: field.modelData.pieces
                                textFormat: Text.PlainText
                                font: PosText.mono(PosColor.muted, 15, 500).font
                                color: PosColor.muted
                            }

                            Text {
                                anchors.right: parent.right
                                anchors.rightMargin: 14
                                anchors.verticalCenter: parent.verticalCenter
                                width: field.width - 14 - name.width - 6 - 112 - 14
                                height: parent.height - 8
                                visible: field.modelData.amount !== ""
                                text: field.modelData.amount
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignRight
                                verticalAlignment: Text.AlignVCenter
                                fontSizeMode: Text.HorizontalFit
                                minimumPixelSize: 11
                                font: PosText.mono(PosColor.ink, 20, 600).font
                                color: field.modelData.problem ? PosColor.warn : PosColor.ink
                            }

                            MouseArea {
                                anchors.fill: parent
                                // Focus first: selecting rebuilds the fields, this one included.
                                onClicked: {
                                    root.forceActiveFocus()
                                    root.counter.select(field.modelData.index)
                                }
                            }
                        }
                    }
                }
            }
        }

        Loader {
            width: fields.width
            sourceComponent: root.footer
        }
    }

    PosKeypad {
        id: pad
        x: root.width - root.padWidth
        width: root.padWidth
        money: true
        keyHeight: 64
        keyAction: digits => root.counter.key(digits)
        backspaceAction: () => root.counter.backspace()
        clearAction: () => root.counter.clear()
    }
}
