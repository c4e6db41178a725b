// "Sales on hold" at the Z: one row per held sale of the Z's tills, oldest
// first, each with its "Void"; voiding shows "Void this sale on hold?" with the
// sale's facts and the reason, typed or as chips. A tap outside goes back
// from the void view and ends the dialog from the list.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Vantrel
import Vantrel.Shift

Item {
    id: root

    required property HeldAtZController controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    // Everything beside the dialog's frame: a tap there goes back or ends it.
    MouseArea {
        objectName: "held-at-z-outside"
        anchors.fill: parent
        onPressed: root.controller.tapOutside()
    }

    PosDialogFrame {
        id: frame
        readonly property bool voiding: root.controller.voiding
        readonly property bool typed: root.controller.face === HeldAtZController.Typed
        objectName: voiding ? "void-held" : "held-at-z"
        title: voiding ? "Void this sale on hold?" : "Sales on hold"
        maxWidth: 620
        closePolicy: Popup.NoAutoClose
        // While the approval is asked only the approval dialog is seen.
        opacity: root.controller.hidden ? 0 : 1
        showClose: !voiding || typed
        closeLabel: "Close"
        closeKey: voiding ? "void-held-close" : "held-at-z-close"
        closeEnabled: !root.controller.busy
        closeAction: () => voiding ? root.controller.back() : root.controller.close()
        action: voiding && typed ? voidButton : null
        // Not modal, so a press beside the frame reaches the catcher below;
        // it is dimmed as every modal dialog is.
        modal: false
        dim: true
        T.Overlay.modeless: Rectangle {
            color: Color.transparent(frame.palette.shadow, 0.5)
        }

        Column {
            width: parent.width
            spacing: 12
            visible: !frame.voiding

            PosNote {
                objectName: "held-at-z-error"
                visible: root.controller.error !== ""
                width: parent.width
                failure: true
                text: root.controller.error
            }

            Repeater {
                model: root.controller.rows

                Rectangle {
                    id: row
                    required property var modelData
                    objectName: modelData.key
                    width: parent.width
                    height: 108
                    radius: 12
                    color: PosColor.sunken

                    Column {
                        anchors.left: parent.left
                        anchors.leftMargin: 18
                        anchors.right: totalText.left
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4

                        Row {
                            spacing: 10

                            Text {
                                objectName: "held-at-z-count"
                                anchors.verticalCenter: parent.verticalCenter
                                text: row.modelData.count
                                textFormat: Text.PlainText
                                font: PosText.h3.font
                                color: PosColor.ink
                            }
                            Rectangle {
                                objectName: "held-at-z-day"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: row.modelData.dayTag !== ""
                                width: dayText.implicitWidth + 16
                                height: 24
                                radius: 6
                                color: PosColor.amberFill
                                border.color: PosColor.amberBorder
                                border.width: 1

                                Text {
                                    id: dayText
                                    anchors.centerIn: parent
                                    text: row.modelData.dayTag
                                    textFormat: Text.PlainText
                                    font: PosText.caption.withSize(12).withWeight(700).withLetterSpacing(0.5).font
                                    color: PosColor.amberInk
                                }
                            }
                        }
                        Text {
                            objectName: "held-at-z-items"
                            width: parent.width
                            text: row.modelData.items
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: PosText.body.font
                            color: PosColor.ink
                        }
                        Text {
                            objectName: "held-at-z-held"
                            width: parent.width
                            text: row.modelData.heldLine
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: PosText.caption.font
                            color: PosColor.inkSoft
                        }
                    }
                    Text {
                        id: totalText
                        objectName: "held-at-z-total"
                        anchors.right: voidRowButton.left
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.total
                        textFormat: Text.PlainText
                        font: PosText.mono(PosColor.ink, 20, 700).font
                        color: PosColor.ink
                    }
                    PosButton {
                        id: voidRowButton
                        objectName: row.modelData.voidKey
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        kind: "outline"
                        label: "Void"
                        action: root.controller.busy ? null : () => root.controller.pick(row.modelData.id)
                    }
                }
            }
        }

        Column {
            objectName: root.controller.formKey
            width: parent.width
            spacing: 14
            visible: frame.voiding

            Repeater {
                model: [
                    { label: "Items", value: root.controller.selectedItems, key: "void-held-items" },
                    { label: "Held", value: root.controller.selectedHeld, key: "void-held-when" },
                    { label: "Total", value: root.controller.selectedTotal, key: "void-held-total" }
                ]

                Row {
                    required property var modelData
                    width: parent.width
                    spacing: 12

                    Text {
                        width: 70
                        text: modelData.label
                        textFormat: Text.PlainText
                        font: PosText.muted.font
                        color: PosText.muted.color
                    }
                    Text {
                        objectName: modelData.key
                        width: parent.width - 82
                        text: modelData.value
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: PosText.body.withWeight(700).font
                        color: PosColor.ink
                    }
                }
            }

            Item {
                width: 1
                height: 56
                visible: root.controller.face === HeldAtZController.Loading
            }

            PosLabel {
                visible: root.controller.face === HeldAtZController.Chips
                text: "Reason"
            }

            PosReasonChipGrid {
                visible: root.controller.face === HeldAtZController.Chips
                width: parent.width
                columns: 2
                chipHeight: 64
                spacing: 12
                fontSize: 19
                selectedColor: PosColor.bad
                keyPrefix: "void-held-reason"
                items: root.controller.chips
                selected: root.controller.chosen === undefined ? null : root.controller.chosen
                choose: value => root.controller.choose(value === null ? "" : value)
            }

            PosField {
                visible: frame.typed
                width: parent.width
                label: "Reason"

                PosTextInput {
                    objectName: "void-held-reason-typed"
                    width: parent.width
                    height: 56
                    focus: visible
                    maximumLength: 200
                    text: root.controller.typed
                    onTextEdited: root.controller.typed = text
                    onVisibleChanged: if (visible) forceActiveFocus()
                }
            }
        }
    }

    Component {
        id: voidButton

        PosButton {
            objectName: "confirm-void-held"
            kind: "primary"
            height: 72
            label: "Void"
            action: root.controller.canConfirm ? () => root.controller.confirm() : null
        }
    }
}
