// The staff code form's action button ("keypad-next"): "Next" on the Staff ID
// step, the host's label on the PIN step, its busy label while the host checks.
import QtQuick
import Vantrel
import Vantrel.StaffLogin

PosButton {
    required property StaffCodeEntry entry
    property string actionLabel
    property string busyLabel

    objectName: "keypad-next"
    label: StaffCodeForm.actionText(entry.busy, entry.onCode, actionLabel, busyLabel)
    action: entry.busy ? null : () => entry.next()
}
