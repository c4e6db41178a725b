// What is left to pay, the tenders taken (each but a card with its Remove
// button), the cash handed over and the change or the part payment.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.SaleScreen

PosCard {
    id: card

    required property PayKeysPanel panel

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: parent.width
            spacing: 8

            Text {
                objectName: "payment-left-label"
                text: card.panel.leftLabel
                textFormat: Text.PlainText
                font: PosText.label.font
                color: PosText.label.color
            }
            Text {
                objectName: "payment-left"
                width: parent.width
                text: card.panel.leftText
                textFormat: Text.PlainText
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 16
                font: PosText.mono(PosColor.ink, 40, 700).font
                color: PosColor.ink
            }
            Repeater {
                model: card.panel.tenders
                Item {
                    required property var modelData
                    required property int index
                    width: column.width
                    height: 36
                    Text {
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.label
                        textFormat: Text.PlainText
                        font: PosText.body.font
                        color: PosText.body.color
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.amount
                            textFormat: Text.PlainText
                            font: PosText.mono(PosColor.ink, 16, 600).font
                            color: PosColor.ink
                        }
                        Rectangle {
                            objectName: "payment-remove-" + index
                            visible: modelData.removable
                            width: 32
                            height: 32
                            radius: 8
                            color: PosColor.surfaceSoft
                            opacity: card.panel.busy ? 0.45 : 1
                            PosIcon { anchors.centerIn: parent; name: "close"; size: 18 }
                            MouseArea {
                                anchors.fill: parent
                                enabled: !card.panel.busy
                                onClicked: card.panel.remove(index)
                            }
                        }
                    }
                }
            }
            Item {
                width: parent.width
                height: 32
                Text {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Cash handed over"
                    textFormat: Text.PlainText
                    font: PosText.body.font
                    color: PosText.body.color
                }
                Text {
                    objectName: "payment-handed"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.panel.handedText
                    textFormat: Text.PlainText
                    font: PosText.mono(PosColor.ink, 16, 600).font
                    color: PosColor.ink
                }
            }
            Item {
                visible: card.panel.changeText !== ""
                width: parent.width
                height: 36
                Text {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Change"
                    textFormat: Text.PlainText
                    font: PosText.body.withWeight(700).font
                    color: PosColor.ink
                }
                Text {
                    objectName: "payment-change"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.panel.changeText
                    textFormat: Text.PlainText
                    font: PosText.mono(PosColor.ink, 20, 700).font
                    color: PosColor.ink
                }
            }
            Text {
                objectName: "payment-part"
                visible: card.panel.partText !== ""
                width: parent.width
                text: card.panel.partText
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: PosText.muted.font
                color: PosText.muted.color
            }
        }
    }
}
