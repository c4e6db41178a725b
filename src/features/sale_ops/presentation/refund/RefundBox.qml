// One line of a refund: its name and what was sold, how many may come back,
// Less, the count (a tap keys it) and More, and the line's reason under them.
// A line with nothing left shows why in a pill instead.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.SaleOps

Column {
    id: box

    required property var modelData
    required property RefundController controller
    readonly property bool open: modelData.open
    // Less or More was pressed on this box.
    signal stepped()

    spacing: 6

    Text {
        visible: box.modelData.caption !== ""
        text: box.modelData.caption
        textFormat: Text.PlainText
        font: PosText.body.withSize(15).withWeight(700).font
        color: PosColor.inkSoft
    }

    Rectangle {
        objectName: box.modelData.key
        width: box.width
        height: inner.implicitHeight + 28
        radius: 14
        color: box.open ? PosColor.surface : PosColor.sunken
        border.color: PosColor.line

        Column {
            id: inner
            x: 18
            y: 14
            width: parent.width - 36
            spacing: 10

            Item {
                width: inner.width
                height: Math.max(words.implicitHeight, 68)

                Column {
                    id: words
                    anchors.left: parent.left
                    anchors.right: box.open ? stepper.left : pill.left
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4

                    Text {
                        width: parent.width
                        text: box.modelData.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: PosText.body.withSize(19).withWeight(600).font
                        color: PosColor.ink
                    }
                    Text {
                        width: parent.width
                        text: box.modelData.detail
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: PosText.body.withSize(15).font
                        color: PosColor.inkSoft
                    }
                    Text {
                        objectName: box.modelData.key + "-refundable"
                        visible: box.open
                        width: parent.width
                        text: box.modelData.refundable
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: PosText.body.withSize(15).withWeight(600).font
                        color: PosColor.ink
                    }
                }

                Rectangle {
                    id: pill
                    visible: !box.open
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: pillText.implicitWidth + 28
                    height: 36
                    radius: 18
                    color: PosColor.surface
                    border.color: PosColor.line
                    Text {
                        id: pillText
                        objectName: box.modelData.key + "-closed"
                        anchors.centerIn: parent
                        text: box.modelData.closedText
                        textFormat: Text.PlainText
                        font: PosText.body.withSize(15).withWeight(600).font
                        color: PosColor.inkSoft
                    }
                }

                Row {
                    id: stepper
                    visible: box.open
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10

                    PosButton {
                        objectName: box.modelData.key + "-less"
                        width: 68
                        height: 68
                        kind: "outline"
                        icon: "remove"
                        label: ""
                        action: box.modelData.lessEnabled ? () => {
                            box.stepped()
                            box.controller.step(box.modelData.lineKey, -1)
                        } : null
                    }
                    Rectangle {
                        width: 96
                        height: 68
                        radius: 12
                        color: PosColor.sunken
                        Text {
                            objectName: box.modelData.key + "-count"
                            anchors.centerIn: parent
                            text: box.modelData.count
                            textFormat: Text.PlainText
                            font: PosText.mono(PosColor.ink, 24, 700).font
                            color: PosColor.ink
                        }
                        MouseArea {
                            objectName: box.modelData.key + "-count-tap"
                            anchors.fill: parent
                            enabled: box.modelData.countTap
                            onClicked: box.controller.openCount(box.modelData.lineKey)
                        }
                    }
                    PosButton {
                        objectName: box.modelData.key + "-more"
                        width: 68
                        height: 68
                        kind: "outline"
                        icon: "add"
                        label: ""
                        action: box.modelData.moreEnabled ? () => {
                            box.stepped()
                            box.controller.step(box.modelData.lineKey, 1)
                        } : null
                    }
                }
            }

            PosReasonChipGrid {
                visible: box.modelData.showReason && box.controller.reasonFace === RefundStates.Chips
                width: inner.width
                columns: 5
                chipHeight: 52
                spacing: 8
                fontSize: 16
                keyPrefix: "refund-reason-" + box.modelData.lineKey
                items: box.controller.reasonChips
                selected: box.modelData.selected
                choose: value => { if (value !== null) box.controller.chooseReason(box.modelData.lineKey, value) }
            }

            PosTextInput {
                visible: box.modelData.showReason && box.controller.reasonFace === RefundStates.Typed
                objectName: "refund-reason-typed-" + box.modelData.lineKey
                width: inner.width
                height: 52
                hint: "Reason"
                maximumLength: 200
                text: box.modelData.reason
                onTextEdited: box.controller.typeReason(box.modelData.lineKey, text)
            }
        }
    }
}
