// A note in a form: the amber note, or with `failure` the red failure note
// that plays its entry for each new message and brings itself into view once.
import QtQuick
import Vantrel

Item {
    id: note

    property string text
    property bool failure: false
    // The amber note's icon; the failure note always shows its crossed circle.
    property string icon: ""
    property bool iconOutlined: false

    implicitWidth: 320
    implicitHeight: shown.item ? shown.item.implicitHeight : 0

    Loader {
        id: shown
        width: note.width
        sourceComponent: note.failure ? failureNote : plainNote
    }

    Component {
        id: plainNote

        Rectangle {
            implicitHeight: Math.max(words.implicitHeight, mark.visible ? 20 : 0) + 24
            radius: 12
            color: PosColor.warnWash
            border.color: PosColor.warnLine
            border.width: 1

            PosIcon {
                id: mark
                x: 12
                y: 12
                name: note.icon
                outlined: note.iconOutlined
                size: 20
                color: PosColor.warn
            }

            Text {
                id: words
                x: mark.visible ? 12 + 20 + 10 : 12
                y: 12
                width: parent.width - x - 12
                text: note.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: PosText.body.font
                lineHeightMode: Text.FixedHeight
                lineHeight: PosText.linePixels(font, PosText.body.lineHeight)
                color: PosColor.warn
            }
        }
    }

    Component {
        id: failureNote

        PosAppear {
            id: appear
            implicitHeight: box.height
            trigger: note.text

            Rectangle {
                id: box
                objectName: "failure-note"
                width: appear.width
                height: Math.max(words.implicitHeight, 22) + 24
                radius: 12
                color: PosColor.badTint
                border.color: PosColor.alert
                border.width: 1.5

                PosIcon {
                    x: 12
                    y: 12
                    name: "cancel"
                    outlined: true
                    size: 22
                    color: PosColor.alert
                }

                Text {
                    id: words
                    objectName: "failure-note-text"
                    x: 12 + 22 + 10
                    y: 12
                    width: box.width - x - 12
                    text: note.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: PosText.failure.font
                    lineHeightMode: Text.FixedHeight
                    lineHeight: PosText.linePixels(font, PosText.failure.lineHeight)
                    color: PosText.failure.color
                }
            }

            // Once, after its first frame, the note asks to be scrolled into view.
            Component.onCompleted: Qt.callLater(() => ScrollIntoView.reveal(appear))
        }
    }
}
