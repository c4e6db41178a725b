// A reason picker: the shop's reasons as chips, or a box to type one when the
// shop has none of that kind. A tap outside or "Close" gives no reason.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Shift

Item {
    id: root

    required property ReasonPicker controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    PosDialogFrame {
        id: frame
        objectName: root.controller.keyPrefix + "-reason-dialog"
        readonly property bool chips: root.controller.face === ReasonPicker.Chips
        title: root.controller.title
        titleSize: chips ? 34 : 24
        maxWidth: chips ? 900 : 520
        showClose: !chips
        closeAction: () => root.controller.dismiss()
        action: chips ? null : actionButton
        onClosed: root.controller.dismiss()

        Column {
            width: parent.width
            spacing: 12

            Item {
                width: 1
                height: 56
                visible: root.controller.face === ReasonPicker.Loading
            }

            PosLabel {
                visible: frame.chips
                text: "Reason"
            }

            PosReasonChipGrid {
                visible: frame.chips
                width: parent.width
                columns: 4
                chipHeight: 68
                spacing: 12
                fontSize: 18
                keyPrefix: root.controller.keyPrefix + "-reason"
                items: root.controller.chips
                selected: root.controller.chosen === undefined ? null : root.controller.chosen
                choose: value => { if (value !== null) root.controller.choose(value) }
            }

            PosField {
                visible: root.controller.face === ReasonPicker.Typed
                width: parent.width
                label: "Reason"

                PosTextInput {
                    objectName: root.controller.typedKey
                    width: parent.width
                    height: 56
                    focus: visible
                    maximumLength: root.controller.typedLimit
                    onTextEdited: root.controller.typed = text
                    onVisibleChanged: if (visible) forceActiveFocus()
                }
            }
        }
    }

    Component {
        id: actionButton

        PosButton {
            objectName: root.controller.actionKey
            kind: "primary"
            height: 72
            icon: root.controller.actionIcon
            label: root.controller.actionLabel
            action: root.controller.canConfirm ? () => root.controller.confirmTyped() : null
        }
    }
}
