// One line of the sale: its quantity (with steppers for a counted line), its
// name, the offer, detail and total under the name, then the savings, with
// a divider under it unless it is the last. The sale's line list makes one
// per row; each role of a row is bound by its name, so a change of one line
// updates this row in place. (Not one map read through `modelData`: a change
// told for that one role does not reach `modelData`, and the row would keep
// the texts of the line it was made for.)
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Rectangle {
    id: row
    objectName: "line-row-" + row.lineId

    required property SaleScreenController controller
    required property string lineId
    required property string name
    required property string quantity
    required property bool steppable
    required property bool canFewer
    required property string detail
    required property string total
    required property bool waiting
    required property bool selected
    required property bool overLimit
    required property bool reduced
    required property bool promoted
    required property bool savingsShown
    required property bool offer
    required property string promotionText
    required property string discountText
    required property string discountReason
    required property string wasteReason
    // A divider is drawn under every row but the last.
    property bool divided: false

    readonly property color savingsColour: row.reduced ? PosColor.amberInk : PosColor.good

    implicitHeight: Math.max(56, content.implicitHeight + 16) + (row.divided ? 1 : 0)
    color: row.waiting ? PosColor.amberFill
         : row.selected ? PosColor.greyFill
         : row.reduced ? PosColor.yellowFill
         : row.promoted ? PosColor.greenFill
         : "transparent"

    MouseArea {
        anchors.fill: parent
        onClicked: row.controller.tapLine(row.lineId)
    }

    Rectangle {
        width: row.waiting ? 4 : 3
        height: parent.height
        visible: row.waiting || row.selected
        color: row.selected ? PosColor.ink : PosColor.amberBorder
    }

    Item {
        id: quantityBox
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: row.steppable ? stepper.implicitWidth : 44
        height: 44

        LineStepper {
            id: stepper
            anchors.verticalCenter: parent.verticalCenter
            visible: row.steppable
            quantity: row.quantity
            color: row.overLimit ? PosColor.bad : PosColor.ink
            font.family: PosText.mono().family
            font.pixelSize: 18
            font.weight: row.overLimit ? Font.Black : Font.DemiBold
            plusAction: row.steppable ? function () { row.controller.stepLine(row.lineId, 1) } : null
            minusAction: row.canFewer ? function () { row.controller.stepLine(row.lineId, -1) } : null
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: !row.steppable
            text: row.quantity
            textFormat: Text.PlainText
            color: row.overLimit ? PosColor.bad : PosColor.inkSoft
            font.family: PosText.mono().family
            font.pixelSize: 16
            font.weight: row.overLimit ? Font.Black : Font.Normal
        }
    }

    // The name takes the row's width right of the quantity: a long name wraps
    // between words onto a second line, and one longer still ends in "…"
    // there.
    Column {
        id: content
        anchors.left: quantityBox.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            objectName: "line-name-" + row.lineId
            width: parent.width
            text: row.name
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: PosColor.ink
            font.family: PosText.body.family
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }

        // The offer's badge leads the line under the name, so the name keeps
        // the whole width; the line total ends it.
        Item {
            width: parent.width
            height: Math.max(detailRow.implicitHeight, totalText.implicitHeight)

            Row {
                id: detailRow
                anchors.left: parent.left
                anchors.right: totalText.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                OfferTag {
                    id: offerTag
                    objectName: "line-offer-" + row.lineId
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.offer
                    size: 10
                }

                Text {
                    objectName: "line-detail-" + row.lineId
                    anchors.verticalCenter: parent.verticalCenter
                    width: detailRow.width - (offerTag.visible ? offerTag.width + detailRow.spacing : 0)
                    visible: text !== ""
                    text: row.detail
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: PosColor.muted
                    font.family: PosText.mono().family
                    font.pixelSize: 13
                }
            }

            Text {
                id: totalText
                objectName: "line-total-" + row.lineId
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 110)
                horizontalAlignment: Text.AlignRight
                text: row.total
                textFormat: Text.PlainText
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
                color: row.waiting ? PosColor.amberInk : row.savingsShown ? row.savingsColour : PosColor.ink
                font.family: PosText.mono().family
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }
        }

        Text {
            objectName: "line-waste-reason-" + row.lineId
            visible: text !== ""
            width: parent.width
            text: row.wasteReason
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: row.wasteReason === "Choose a reason" ? PosColor.bad : PosColor.amberInk
            font.family: PosText.body.family
            font.pixelSize: 13
        }

        Text {
            objectName: "line-promotion-" + row.lineId
            visible: row.savingsShown
            width: parent.width
            text: row.promotionText
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: row.savingsColour
            font.family: PosText.body.family
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }

        Text {
            objectName: "line-discount-" + row.lineId
            visible: row.savingsShown
            width: parent.width
            text: row.discountText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: row.savingsColour
            font.family: PosText.body.family
            font.pixelSize: 13
        }

        Text {
            objectName: "line-discount-reason-" + row.lineId
            visible: text !== ""
            width: parent.width
            text: row.discountReason
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: PosColor.muted
            font.family: PosText.body.family
            font.pixelSize: 12
        }
    }

    Rectangle {
        x: 20
        y: row.height - 1
        width: row.width - 40
        height: 1
        color: PosColor.divider
        visible: row.divided
    }
}
