// The staff code form's on-screen digits, feeding the entry, with the action
// button below when the host wants it. Faded and inert while the host checks.
import QtQuick
import Vantrel
import Vantrel.StaffLogin

Column {
    id: keypad

    required property StaffCodeEntry entry
    property string actionLabel
    property string busyLabel
    property bool showAction: true

    spacing: 12

    PosKeypad {
        objectName: "staff-keypad"
        width: keypad.width
        opacity: keypad.entry.busy ? 0.4 : 1
        enabled: !keypad.entry.busy
        keyAction: digit => keypad.entry.key(digit)
        backspaceAction: () => keypad.entry.backspace()
        clearAction: () => keypad.entry.clear()
    }

    StaffCodeAction {
        visible: keypad.showAction
        width: keypad.width
        height: 56
        kind: "outline"
        entry: keypad.entry
        actionLabel: keypad.actionLabel
        busyLabel: keypad.busyLabel
    }
}
