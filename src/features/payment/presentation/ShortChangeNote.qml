// The drawer cannot give the change: the amounts, and the three ways on.
import QtQuick
import Vantrel

Rectangle {
    id: note

    property string text
    property var topUp: null
    property var takeLess: null
    property var goAhead: null

    objectName: "short-change"
    implicitWidth: 460
    implicitHeight: column.implicitHeight + 32
    radius: 14
    color: PosColor.warnWash
    border.color: PosColor.warnLine
    border.width: 1

    Column {
        id: column
        x: 16
        y: 16
        width: note.width - 32
        spacing: 12

        Text {
            width: parent.width
            text: "Not enough change in the drawer"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: PosText.h3.font
            color: PosColor.warn
        }

        Text {
            objectName: "short-change-text"
            width: parent.width
            text: note.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: PosText.body.font
            color: PosText.body.color
        }

        PosButton {
            objectName: "short-top-up"
            width: parent.width
            height: 60
            kind: "primary"
            label: "Cash from the safe"
            action: note.topUp
        }

        Row {
            width: parent.width
            spacing: 12

            PosButton {
                objectName: "short-less"
                width: (parent.width - 12) / 2
                height: 60
                kind: "outline"
                label: "Take less cash"
                action: note.takeLess
            }
            PosButton {
                objectName: "short-continue"
                width: (parent.width - 12) / 2
                height: 60
                kind: "outline"
                label: "Go ahead anyway"
                action: note.goAhead
            }
        }
    }
}
