// The letters page of the till's on-screen keyboard. It types nothing itself:
// each key calls one of its owner's actions, and the owner inserts the text
// at the caret of the focused box, which keeps the focus throughout. Shift
// lasts for one letter; words can start with an automatic capital.
import QtQuick
import Vantrel

Item {
    id: keyboard

    property var typeAction: null
    property var backspaceAction: null
    property var enterAction: null
    property var numbersAction: null
    property string enterLabel: "Done"
    property bool autoCapitalise: false
    // The box's text before the caret.
    property string textBefore
    property bool lettersOff: false
    property bool capsOnly: false

    readonly property alias shift: logic.shift
    readonly property alias upperCase: logic.upperCase

    implicitWidth: 1040
    implicitHeight: 5 * 57

    PosKeyboardLogic {
        id: logic
        autoCapitalise: keyboard.autoCapitalise
        textBefore: keyboard.textBefore
        capsOnly: keyboard.capsOnly
        lettersOff: keyboard.lettersOff
    }

    function actionFor(entry) {
        if (!entry.on) return null;
        switch (entry.role) {
        case "letter":
            return typeof typeAction === "function" ? () => typeAction(logic.letter(entry.text)) : null;
        case "shift": return () => logic.toggleShift();
        case "backspace": return backspaceAction;
        case "numbers": return numbersAction;
        case "enter": return enterAction;
        }
        return typeof typeAction === "function" ? () => typeAction(entry.text) : null;
    }

    readonly property var keyNames: ({ shift: "kb-shift", backspace: "kb-backspace", numbers: "kb-numbers",
                                       space: "kb-space", enter: "kb-enter" })
    readonly property var icons: ({ shift: "arrow_upward", backspace: "backspace", space: "space_bar" })

    Column {
        width: keyboard.width

        Repeater {
            model: logic.rows
            Row {
                id: line
                required property var modelData
                readonly property int weights: modelData.reduce((sum, entry) => sum + entry.weight, 0)
                width: keyboard.width
                height: 57

                Repeater {
                    model: line.modelData
                    Item {
                        id: place
                        required property var modelData
                        width: line.width * modelData.weight / line.weights
                        height: 57

                        PosPadKey {
                            readonly property string role: place.modelData.role
                            readonly property bool muted: role === "backspace" || role === "numbers"
                            readonly property bool selected: role === "shift" && logic.shiftSelected
                            visible: role !== "gap"
                            objectName: keyboard.keyNames[role] || ""
                            anchors.fill: parent
                            anchors.margins: 2.5
                            keyText: place.modelData.text
                            words: role === "enter" ? keyboard.enterLabel : place.modelData.face
                            icon: keyboard.icons[role] || ""
                            iconOutlined: role === "backspace"
                            iconSize: 22
                            fill: role === "enter" ? PosColor.ink : muted || selected ? PosColor.sunken : PosColor.surface
                            border: role === "enter" || selected ? PosColor.ink : PosColor.line
                            borderWidth: selected ? 2 : 1
                            ink: role === "enter" ? PosColor.onInk : PosColor.ink
                            font: PosText.body.withSize(19).withWeight(role === "enter" ? 700 : 600).font
                            offOpacity: 0.3
                            action: keyboard.actionFor(place.modelData)
                        }
                    }
                }
            }
        }
    }
}
