// Laid over every till screen: while a paid sale failed to save it takes the
// keyboard from the screens beneath, covers them with a dark barrier that taps
// do not pass, and shows "Sale not saved" with Try again (and, after a second
// failure, Close). It lets the till go on by itself once the sale is saved or
// closed as not saved.
import QtQuick
import Vantrel
import Vantrel.Payment
import Vantrel.SaleOps

FocusScope {
    id: gate

    required property SaleNotSavedController controller

    anchors.fill: parent
    z: 1000
    visible: controller.shut
    enabled: visible
    // The control that had the keyboard gets it back when the gate opens.
    property Item _focusBefore: null
    function _shut() {
        _focusBefore = Window.activeFocusItem
        forceActiveFocus()
    }
    onVisibleChanged: {
        if (visible) {
            _shut()
        } else if (_focusBefore) {
            _focusBefore.forceActiveFocus()
            _focusBefore = null
        }
    }
    Component.onCompleted: if (visible) _shut()

    // Keys and scans stop here while the gate is shut.
    Keys.onPressed: event => event.accepted = true

    Rectangle {
        objectName: "sale-not-saved-barrier"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.54)
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    Rectangle {
        objectName: "sale-not-saved"
        anchors.centerIn: parent
        width: Math.min(520, gate.width - 48)
        height: body.implicitHeight + 48
        radius: PosTheme.dialogRadius
        color: PosColor.surface

        Column {
            id: body
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 16

            Text {
                objectName: "dialog-title"
                width: parent.width
                text: "Sale not saved"
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: PosText.body.withSize(24).withWeight(700).font
                color: PosColor.ink
            }

            CardAmountRow {
                objectName: "sale-not-saved-amount"
                icon: "error"
                amountText: gate.controller.cardTotal
                failed: true
            }

            PosNote {
                objectName: "sale-not-saved-warning"
                width: parent.width
                text: "The card was charged, but the sale didn’t save. Don’t take payment again."
            }

            Text {
                objectName: "sale-not-saved-instruction"
                width: parent.width
                text: gate.controller.instruction
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: PosText.body.withSize(18).font
                color: PosColor.ink
            }

            PosNote {
                objectName: "sale-not-saved-error"
                visible: gate.controller.error !== ""
                width: parent.width
                failure: true
                text: gate.controller.error
            }

            Row {
                width: parent.width
                spacing: 12
                layoutDirection: Qt.RightToLeft

                PosButton {
                    objectName: "sale-not-saved-retry"
                    kind: "primary"
                    height: 72
                    width: 200
                    label: gate.controller.mainLabel
                    action: gate.controller.canTryAgain ? () => gate.controller.tapTryAgain() : null
                }

                PosButton {
                    objectName: "sale-not-saved-close"
                    visible: gate.controller.closeShown
                    kind: "danger"
                    height: 72
                    width: 150
                    label: "Close"
                    action: gate.controller.closeShown ? () => gate.controller.tapClose() : null
                }
            }
        }
    }
}
