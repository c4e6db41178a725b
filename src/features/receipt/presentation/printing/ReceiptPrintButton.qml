// The print button of a dialog that shows a receipt or slip: "Printing…"
// while the print runs, then "Printed" with a tick, and disabled from then on.
import QtQuick
import Vantrel
import Vantrel.Receipt

PosButton {
    id: button

    required property ReceiptPrintAction printAction

    kind: "primary"
    label: printAction.label
    icon: printAction.icon
    action: printAction.enabled ? (() => button.printAction.press(button)) : null
}
