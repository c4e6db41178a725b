// The basket itself: the item count, the list with its newest line in view,
// the offer band, the total and what has been paid. When the fixed part is
// taller than the room, the whole column is drawn smaller so nothing leaves
// the screen.
import QtQuick
import QtQuick.Layouts
import Vantrel
import Vantrel.CustomerDisplay

Rectangle {
    id: basket

    required property CustomerDisplayViewController view
    readonly property DisplayInk ink: DisplayInk { palette: basket.view.ink }
    readonly property var fit: DisplayText.basketFit(view.basketFixedHeight, width - 88, height - 56)

    objectName: "display-basket"
    clip: true
    color: ink.surface

    ColumnLayout {
        x: 44
        y: 28
        width: basket.fit.width
        height: basket.fit.height
        spacing: 0
        transformOrigin: Item.TopLeft
        scale: basket.fit.scale

        Item {
            Layout.fillWidth: true
            implicitHeight: count.implicitHeight

            Text {
                id: count
                objectName: "display-item-count"
                text: basket.view.countText
                textFormat: Text.PlainText
                font: PosText.body.withSize(24).font
                color: basket.ink.muted
            }

            Text {
                objectName: "display-earlier-items"
                anchors.right: parent.right
                text: list.earlierText
                textFormat: Text.PlainText
                font: PosText.body.withSize(24).font
                color: basket.ink.muted
            }
        }

        Item {
            implicitHeight: 12
        }

        DisplayItemList {
            id: list
            Layout.fillWidth: true
            Layout.fillHeight: true
            rows: basket.view.rows
            ink: basket.ink
        }

        DisplayOfferBand {
            Layout.fillWidth: true
            Layout.bottomMargin: 12
            visible: basket.view.showOfferBand
            offer: basket.view.offer
            ink: basket.ink
            dark: basket.view.dark
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 3
            color: basket.ink.ink
        }

        Item {
            implicitHeight: 10
        }

        RowLayout {
            Layout.fillWidth: true
            visible: basket.view.showSavedTotal

            Text {
                text: "You saved"
                textFormat: Text.PlainText
                font: PosText.h3.withSize(30).font
                color: basket.ink.green
            }
            Item {
                Layout.fillWidth: true
            }
            Text {
                objectName: "display-saved"
                text: basket.view.savedText
                textFormat: Text.PlainText
                font: PosText.mono(basket.ink.green, 30, 600).font
                color: basket.ink.green
            }
        }

        RowLayout {
            Layout.fillWidth: true

            Text {
                text: "Total"
                textFormat: Text.PlainText
                font: PosText.h1.withSize(52).font
                color: basket.ink.ink
            }
            Item {
                Layout.fillWidth: true
            }
            Text {
                objectName: "display-total"
                text: basket.view.totalText
                textFormat: Text.PlainText
                font: PosText.mono(basket.ink.ink, 52, 700).font
                color: basket.ink.ink
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: basket.view.payments.length > 0
            spacing: 0

            Item {
                implicitHeight: 8
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: basket.ink.rule
            }
            Item {
                implicitHeight: 8
            }
            Text {
                text: "PAID"
                textFormat: Text.PlainText
                font: PosText.mono(basket.ink.muted, 16, 500).font
                color: basket.ink.muted
            }
            Repeater {
                model: basket.view.payments
                RowLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    Text {
                        Layout.fillWidth: true
                        text: modelData.method
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: PosText.body.withSize(28).font
                        color: basket.ink.ink
                    }
                    Text {
                        text: modelData.amount
                        textFormat: Text.PlainText
                        font: PosText.mono(basket.ink.ink, 28, 500).font
                        color: basket.ink.ink
                    }
                }
            }
            Item {
                implicitHeight: 6
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: basket.ink.rule
            }
            Item {
                implicitHeight: 6
            }
            RowLayout {
                Layout.fillWidth: true
                Text {
                    objectName: "display-payment-state"
                    text: basket.view.paymentState
                    textFormat: Text.PlainText
                    font: PosText.h1.withSize(48).font
                    color: basket.ink.ink
                }
                Item {
                    Layout.fillWidth: true
                }
                Text {
                    objectName: "display-payment-amount"
                    visible: text !== ""
                    text: basket.view.paymentStateAmount
                    textFormat: Text.PlainText
                    font: PosText.mono(basket.ink.ink, 48, 700).font
                    color: basket.ink.ink
                }
            }
        }
    }
}
