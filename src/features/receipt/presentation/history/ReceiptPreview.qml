// One sale or refund in brief: its items with their quantities and savings,
// then the discount, the total and how it was paid, in one bordered card.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel

Rectangle {
    id: card

    objectName: "receipt-preview"
    // As ReceiptListController.preview gives it.
    property var preview: ({})
    // The face of its words, as the list sets its own.
    property string face: PosText.mono(PosColor.ink, 16, Font.DemiBold).family

    // Another receipt opens at its top, once its items are laid out.
    onPreviewChanged: Qt.callLater(items.positionViewAtBeginning)

    radius: 12
    color: PosColor.surface
    border.width: 1
    border.color: PosColor.line
    clip: true

    component Words: Text {
        property real size: 16
        property bool muted: false
        property bool heavy: false
        textFormat: Text.PlainText
        font.family: card.face
        font.pixelSize: size
        font.weight: heavy ? Font.Bold : Font.DemiBold
        color: muted ? PosColor.muted : PosColor.ink
    }

    component AmountRow: Item {
        property string label
        property string amount
        property real size: 16
        property bool muted: false
        property bool heavy: false
        width: parent ? parent.width : 0
        height: Math.max(left.implicitHeight, right.implicitHeight) + 6
        Words {
            id: left
            anchors.left: parent.left
            anchors.right: right.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            text: parent.label
            size: parent.size
            muted: parent.muted
            heavy: parent.heavy
        }
        Words {
            id: right
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: parent.amount
            size: parent.size
            muted: parent.muted
            heavy: parent.heavy
        }
    }

    Item {
        id: header
        width: parent.width
        height: 48

        Words {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: card.preview.kind || ""
            size: 17
            heavy: true
        }
        Words {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, parent.width * 0.6)
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideRight
            text: card.preview.number || ""
            size: 15
            muted: true
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: PosColor.divider
        }
    }

    ListView {
        id: items
        objectName: "receipt-preview-items"
        anchors.top: header.bottom
        anchors.bottom: footer.top
        width: parent.width
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: card.preview.items || []
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

        delegate: Column {
            required property var modelData
            required property int index
            x: 16
            width: items.width - 32
            topPadding: 8
            bottomPadding: 8

            Rectangle {
                visible: index > 0
                width: parent.width
                height: 1
                color: PosColor.divider
            }
            Item {
                width: parent.width
                height: 28
                Words {
                    anchors.left: parent.left
                    anchors.right: quantity.left
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    elide: Text.ElideRight
                    text: modelData.name
                }
                Words {
                    id: quantity
                    anchors.right: amount.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: 92
                    horizontalAlignment: Text.AlignRight
                    elide: Text.ElideLeft
                    text: modelData.quantity
                    size: 15
                    muted: true
                }
                Words {
                    id: amount
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 68
                    horizontalAlignment: Text.AlignRight
                    text: modelData.amount
                    heavy: true
                }
            }
            Repeater {
                model: modelData.notes
                Words {
                    required property string modelData
                    width: parent.width
                    elide: Text.ElideRight
                    text: modelData
                    size: 14
                    muted: true
                }
            }
            Repeater {
                model: modelData.savings
                AmountRow {
                    required property var modelData
                    label: modelData.label
                    amount: modelData.amount
                    size: 14
                    muted: true
                }
            }
        }
    }

    Column {
        id: footer
        anchors.bottom: parent.bottom
        x: 16
        width: parent.width - 32
        bottomPadding: 12

        Rectangle {
            width: parent.width
            height: 1
            color: PosColor.lineStrong
        }
        AmountRow {
            visible: !!card.preview.discount
            label: card.preview.discount ? card.preview.discount.label : ""
            amount: card.preview.discount ? card.preview.discount.amount : ""
        }
        AmountRow {
            objectName: "receipt-preview-total"
            label: card.preview.total ? card.preview.total.label : ""
            amount: card.preview.total ? card.preview.total.amount : ""
            size: 22
            heavy: true
        }
        Repeater {
            model: card.preview.payments || []
            AmountRow {
                required property var modelData
                label: modelData.label
                amount: modelData.amount
                muted: true
            }
        }
    }
}
