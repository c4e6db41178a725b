// The frame every line editor shares: a title row, the body beside a number
// keypad, and a footer with the actions and the main button under the keypad.
// Keyed entry comes only from its keypad; it listens to no physical keys.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Rectangle {
    id: frame

    property Component title: null
    property Component body: null
    property Component actions: null
    property Component primary: null
    // The window it stands in: it keeps 24 from the window's edges.
    property real roomWidth: 1440
    property real roomHeight: 900
    signal keyPressed(string key)
    signal backspacePressed()

    objectName: "line-dialog"
    width: Math.min(960, roomWidth - 48)
    height: Math.min(content.implicitHeight + 56, roomHeight - 48)
    radius: 20
    color: PosColor.surface

    Flickable {
        anchors.fill: parent
        anchors.leftMargin: 32
        anchors.rightMargin: 32
        anchors.topMargin: 28
        anchors.bottomMargin: 28
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            width: parent.width
            spacing: 18

            Loader {
                width: parent.width
                sourceComponent: frame.title
            }
            Row {
                width: parent.width
                spacing: 32
                Flickable {
                    width: parent.width - 396 - 32
                    height: 360
                    contentHeight: bodyLoader.height
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    Loader {
                        id: bodyLoader
                        width: parent.width
                        sourceComponent: frame.body
                    }
                }
                PosKeypad {
                    objectName: "line-keypad"
                    width: 396
                    keyHeight: 77
                    doubleZero: true
                    keyAction: key => frame.keyPressed(key)
                    backspaceAction: () => frame.backspacePressed()
                }
            }
            Row {
                width: parent.width
                spacing: 32
                Loader {
                    width: parent.width - 396 - 32
                    sourceComponent: frame.actions
                }
                Loader {
                    width: 396
                    sourceComponent: frame.primary
                }
            }
        }
    }
}
