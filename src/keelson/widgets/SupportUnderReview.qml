// Tells staff their support request is queued until the till is back online,
// or is with the support team, with its sent time and support number.
import QtQuick
import Vantrel

Column {
    id: view

    objectName: "support-under-review"
    // The request shown: its support number (none while queued) and the time
    // it was sent, which the caller gives in the shop's time.
    property SupportUnderReviewModel request: SupportUnderReviewModel {}
    readonly property SupportUnderReviewModel _request: request ? request : empty
    SupportUnderReviewModel { id: empty }

    width: 560
    spacing: 0

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 64
        height: 64
        radius: 32
        color: PosColor.warnWash

        PosIcon {
            anchors.centerIn: parent
            name: _request.icon
            size: 34
            color: PosColor.warn
        }
    }

    Item { width: 1; height: 16 }

    Text {
        objectName: "support-sentence"
        width: view.width
        horizontalAlignment: Text.AlignHCenter
        text: _request.sentence
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: PosText.h1.withSize(26).font
        lineHeightMode: Text.FixedHeight
        lineHeight: PosText.linePixels(font, 1.25)
        color: PosText.h1.color
    }

    Item { width: 1; height: _request.queued ? 4 : 20 }

    Rectangle {
        visible: !_request.queued
        width: view.width
        height: facts.height
        radius: 10
        color: "transparent"
        border.color: PosColor.line
        border.width: 1

        Row {
            id: facts
            width: parent.width

            Item {
                id: sentFact
                objectName: "support-sent-at"
                visible: _request.showSentAt
                width: (facts.width - 1) / 2
                height: sentColumn.height + 28

                Column {
                    id: sentColumn
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 6
                    PosLabel { text: "Sent" }
                    TextEdit {
                        width: parent.width
                        readOnly: true
                        selectByMouse: true
                        text: _request.sentAtText
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        font: PosText.body.withSize(20).withWeight(700).font
                        color: PosText.body.color
                    }
                }
            }

            Rectangle {
                visible: _request.showSentAt
                width: 1
                height: facts.height
                color: PosColor.line
            }

            Item {
                objectName: "support-number"
                width: _request.showSentAt ? (facts.width - 1) / 2 : facts.width
                height: Math.max(numberColumn.height + 28, sentFact.visible ? sentFact.height : 0)

                Column {
                    id: numberColumn
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 6
                    PosLabel { text: "Your support number" }
                    TextEdit {
                        objectName: "support-number-value"
                        width: parent.width
                        readOnly: true
                        selectByMouse: true
                        text: _request.numberText
                        textFormat: TextEdit.PlainText
                        font: PosText.mono(PosColor.ink, 26, 700).font
                        color: PosColor.ink
                    }
                }
            }
        }
    }
}
