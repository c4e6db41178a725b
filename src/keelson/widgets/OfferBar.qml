// The bar under the basket lines that nudges staff towards completing a deal:
// the deal and its terms, then the next step, or once complete a done line.
import QtQuick
import Vantrel

Rectangle {
    id: bar

    objectName: "offer-bar"
    property string deal
    property string detail
    property string step: ""
    property string done: ""
    property var kind: OfferKinds.promotion
    // Text size: 16 on the sale panel, 18 in the line dialog.
    property real size: 16

    implicitWidth: 480
    implicitHeight: Math.max(tag.height, column.implicitHeight) + 1.2 * size
    color: "#E6F4EA"

    Rectangle {
        width: 6
        height: parent.height
        color: PosColor.good
    }

    OfferTag {
        id: tag
        x: 6 + 14
        anchors.verticalCenter: parent.verticalCenter
        size: bar.size * 0.8
        kind: bar.kind
    }

    Column {
        id: column
        anchors.left: tag.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter

        Text {
            objectName: "offer-bar-deal"
            width: parent.width
            text: OfferKinds.dealText(bar.deal, bar.detail)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: PosText.body.withSize(bar.size).withWeight(700).font
            color: PosColor.good
        }

        Text {
            objectName: "offer-bar-step"
            visible: bar.step !== ""
            width: parent.width
            text: bar.step
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: PosText.body.withSize(bar.size * 1.1).withWeight(800).font
            color: "#0B3D1C"
        }

        Row {
            objectName: "offer-bar-done"
            visible: bar.step === "" && bar.done !== ""
            spacing: 6

            PosIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "check_circle"
                size: bar.size * 1.3
                color: PosColor.good
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: bar.done
                textFormat: Text.PlainText
                font: PosText.body.withSize(bar.size * 1.1).withWeight(800).font
                color: "#0B3D1C"
            }
        }
    }
}
