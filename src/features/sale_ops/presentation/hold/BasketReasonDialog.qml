// "Hold this sale?" or "Void this sale?": the sale's summary and total, then
// the reason the shop asks for, as chips or typed, and the button that holds
// or voids once a reason is picked.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.SaleOps

Item {
    id: root

    required property BasketReasonController controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    PosDialogFrame {
        id: frame
        objectName: root.controller.keyPrefix + "-dialog"
        readonly property bool chips: root.controller.face === BasketReasonController.Chips
        title: root.controller.title
        maxWidth: 620
        closeKey: root.controller.keyPrefix + "-close"
        closeAction: () => root.controller.dismiss()
        action: confirmButton
        onClosed: root.controller.dismiss()

        Column {
            width: parent.width
            spacing: 14

            Rectangle {
                width: parent.width
                height: 64
                radius: 12
                color: PosColor.sunken

                Text {
                    objectName: root.controller.keyPrefix + "-summary"
                    anchors.left: parent.left
                    anchors.leftMargin: 18
                    anchors.right: totalText.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.controller.summary
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: PosText.body.withSize(18).font
                    color: PosColor.ink
                }
                Text {
                    id: totalText
                    objectName: root.controller.keyPrefix + "-total"
                    anchors.right: parent.right
                    anchors.rightMargin: 18
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.controller.total
                    textFormat: Text.PlainText
                    font: PosText.body.withSize(22).withWeight(700).font
                    color: PosColor.ink
                }
            }

            Item {
                width: 1
                height: 56
                visible: root.controller.face === BasketReasonController.Loading
            }

            PosLabel {
                visible: frame.chips
                text: "Reason"
            }

            PosReasonChipGrid {
                visible: frame.chips
                width: parent.width
                columns: 2
                chipHeight: 64
                spacing: 12
                fontSize: 18
                keyPrefix: root.controller.keyPrefix + "-reason"
                items: root.controller.chips
                selected: root.controller.chosen === undefined ? null : root.controller.chosen
                choose: value => { if (value !== null) root.controller.choose(value) }
            }

            PosField {
                visible: root.controller.face === BasketReasonController.Typed
                width: parent.width
                label: "Reason"

                PosTextInput {
                    objectName: root.controller.keyPrefix + "-reason-typed"
                    width: parent.width
                    height: 56
                    focus: visible
                    maximumLength: 200
                    onTextEdited: root.controller.typed = text
                    onVisibleChanged: if (visible) forceActiveFocus()
                    Component.onCompleted: if (visible) forceActiveFocus()
                }
            }
        }
    }

    Component {
        id: confirmButton

        PosButton {
            objectName: root.controller.confirmKey
            kind: "primary"
            height: 72
            label: root.controller.confirmLabel
            action: root.controller.canConfirm ? () => root.controller.confirm() : null
        }
    }
}
