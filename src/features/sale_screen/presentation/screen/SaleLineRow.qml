// One line of the sale: its quantity (with steppers for a counted line), its
// name and offer, the detail and savings under the name, and its total. The
// controller decides every text and flag in `line`.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Rectangle {
    id: row

    required property var line
    required property SaleScreenController controller

    readonly property color savingsColour: line.reduced ? PosColor.amberInk : PosColor.good

    implicitHeight: Math.max(56, content.implicitHeight + 16)
    color: line.waiting ? PosColor.amberFill
         : line.selected ? PosColor.greyFill
         : line.reduced ? PosColor.yellowFill
         : line.promoted ? PosColor.greenFill
         : "transparent"

    MouseArea {
        anchors.fill: parent
        onClicked: row.controller.tapLine(row.line.id)
    }

    Rectangle {
        width: row.line.waiting ? 4 : 3
        height: parent.height
        visible: row.line.waiting || row.line.selected
        color: row.line.selected ? PosColor.ink : PosColor.amberBorder
    }

    Item {
        id: quantity
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: row.line.steppable ? stepper.implicitWidth : 44
        height: 44

        LineStepper {
            id: stepper
            anchors.verticalCenter: parent.verticalCenter
            visible: row.line.steppable
            quantity: row.line.quantity
            color: row.line.overLimit ? PosColor.bad : PosColor.ink
            font.family: PosText.mono().family
            font.pixelSize: 18
            font.weight: row.line.overLimit ? Font.Black : Font.DemiBold
            plusAction: row.line.steppable ? function () { row.controller.stepLine(row.line.id, 1) } : null
            minusAction: row.line.canFewer ? function () { row.controller.stepLine(row.line.id, -1) } : null
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: !row.line.steppable
            text: row.line.quantity
            textFormat: Text.PlainText
            color: row.line.overLimit ? PosColor.bad : PosColor.inkSoft
            font.family: PosText.mono().family
            font.pixelSize: 16
            font.weight: row.line.overLimit ? Font.Black : Font.Normal
        }
    }

    Column {
        id: content
        anchors.left: quantity.right
        anchors.leftMargin: 12
        anchors.right: total.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Row {
            width: parent.width
            spacing: 8

            Text {
                objectName: "line-name-" + row.line.id
                width: Math.min(implicitWidth, parent.width - (offer.visible ? offer.width + 8 : 0))
                text: row.line.name
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                color: PosColor.ink
                font.family: PosText.body.family
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }

            OfferTag {
                id: offer
                objectName: "line-offer-" + row.line.id
                anchors.verticalCenter: parent.verticalCenter
                visible: row.line.offer
                size: 10
            }
        }

        Text {
            objectName: "line-detail-" + row.line.id
            visible: text !== ""
            text: row.line.detail
            textFormat: Text.PlainText
            color: PosColor.muted
            font.family: PosText.mono().family
            font.pixelSize: 13
        }

        Text {
            objectName: "line-waste-reason-" + row.line.id
            visible: text !== ""
            text: row.line.wasteReason
            textFormat: Text.PlainText
            color: row.line.wasteReason === "Choose a reason" ? PosColor.bad : PosColor.amberInk
            font.family: PosText.body.family
            font.pixelSize: 13
        }

        Text {
            objectName: "line-promotion-" + row.line.id
            visible: row.line.savingsShown
            width: parent.width
            text: row.line.promotionText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: row.savingsColour
            font.family: PosText.body.family
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }

        Text {
            objectName: "line-discount-" + row.line.id
            visible: row.line.savingsShown
            text: row.line.discountText
            textFormat: Text.PlainText
            color: row.savingsColour
            font.family: PosText.body.family
            font.pixelSize: 13
        }

        Text {
            objectName: "line-discount-reason-" + row.line.id
            visible: text !== ""
            text: row.line.discountReason
            textFormat: Text.PlainText
            color: PosColor.muted
            font.family: PosText.body.family
            font.pixelSize: 12
        }
    }

    Text {
        id: total
        objectName: "line-total-" + row.line.id
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 110
        horizontalAlignment: Text.AlignRight
        text: row.line.total
        textFormat: Text.PlainText
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 10
        color: row.line.waiting ? PosColor.amberInk : row.line.savingsShown ? row.savingsColour : PosColor.ink
        font.family: PosText.mono().family
        font.pixelSize: 18
        font.weight: Font.DemiBold
    }
}
