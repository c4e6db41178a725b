// A cash-note key of the payment windows: the amount as whole pounds (or its
// own label) on a tinted key, or the look's note key when an orvik look is in
// force.
import QtQuick
import Vantrel

Item {
    id: key

    property real amountPence: 0
    // Shown instead of the amount when not empty.
    property string label: ""
    property var action: null
    property string kind: "cash"
    property real fontSize: 24

    readonly property var orvik: OrvikScope.of
    readonly property bool acts: typeof action === "function"

    implicitWidth: 120
    implicitHeight: 80

    PosButton {
        anchors.fill: parent
        visible: key.orvik === undefined
        kind: key.kind
        fontSize: key.fontSize
        label: key.label !== "" ? key.label : Orvik.noteWords(key.amountPence, undefined)
        action: key.action
    }

    OrvikNoteKey {
        anchors.fill: parent
        visible: key.orvik !== undefined
        style: key.orvik !== undefined ? key.orvik : Orvik.plain
        amountPence: key.amountPence
        label: key.label !== "" ? key.label : undefined
        action: key.action
    }
}
