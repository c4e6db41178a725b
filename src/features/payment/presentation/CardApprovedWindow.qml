// The short confirmation once a card payment or refund went through. It has
// no buttons; its barrier takes every tap until it closes by itself.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vantrel

Item {
    id: root

    property string title
    property string amountText
    property string cardWords
    function open() { frame.open() }
    function close() { frame.close() }

    anchors.fill: parent

    PosDialogFrame {
        id: frame
        title: root.title
        maxWidth: 520
        showClose: false
        closePolicy: Popup.NoAutoClose

        T.Overlay.modal: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.54)
        }

        Column {
            objectName: "card-approved"
            width: parent.width
            spacing: 16

            CardAmountRow {
                amountText: root.amountText
            }

            Text {
                objectName: "card-approved-words"
                visible: root.cardWords !== ""
                width: parent.width
                text: root.cardWords
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: PosText.body.font
                color: PosText.body.color
            }

            Rectangle {
                width: parent.width
                height: 72
                radius: 14
                color: PosColor.goodWash

                PosIcon {
                    anchors.centerIn: parent
                    name: "check_circle"
                    size: 48
                    color: PosColor.good
                }
            }
        }
    }
}
