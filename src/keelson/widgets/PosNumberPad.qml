// The number page of the on-screen keyboard: digits with two optional keys
// beside "0", and backspace, "C" and the enter key down the right. Keys act
// on a completed tap and never take the focus.
import QtQuick
import Vantrel

Item {
    id: pad

    property var typeAction: null
    property var backspaceAction: null
    property var clearAction: null
    property var enterAction: null
    property string enterLabel: "Done"
    // The keys left and right of "0"; empty leaves the place empty.
    property string leftKey
    property string rightKey

    readonly property var rows: PosKeypadLayout.numberPadRows(leftKey, rightKey)

    implicitWidth: 480
    implicitHeight: 4 * 66

    Column {
        width: pad.width * 3 / 4

        Repeater {
            model: pad.rows
            Row {
                id: line
                required property var modelData
                width: parent.width
                height: 66

                Repeater {
                    model: line.modelData
                    Item {
                        id: place
                        required property var modelData
                        width: line.width / 3
                        height: 66

                        PosPadKey {
                            visible: place.modelData.role !== "empty"
                            anchors.fill: parent
                            anchors.margins: 3
                            keyText: place.modelData.text
                            action: visible && typeof pad.typeAction === "function"
                                    ? () => pad.typeAction(place.modelData.text) : null
                        }
                    }
                }
            }
        }
    }

    Column {
        x: pad.width * 3 / 4
        width: pad.width / 4

        Item {
            width: parent.width
            height: 66
            PosPadKey {
                anchors.fill: parent
                anchors.margins: 3
                icon: "backspace"
                iconSize: 24
                fill: PosColor.redFill
                border: PosColor.redBorder
                ink: PosColor.redInk
                action: pad.backspaceAction
                Accessible.name: "Delete"
            }
        }
        Item {
            width: parent.width
            height: 66
            PosPadKey {
                anchors.fill: parent
                anchors.margins: 3
                keyText: "C"
                fill: PosColor.sunken
                action: pad.clearAction
            }
        }
        Item {
            width: parent.width
            height: 132
            PosPadKey {
                anchors.fill: parent
                anchors.margins: 3
                words: pad.enterLabel
                fill: PosColor.ink
                border: PosColor.ink
                ink: PosColor.onInk
                font: PosText.body.withWeight(700).font
                action: pad.enterAction
            }
        }
    }
}
