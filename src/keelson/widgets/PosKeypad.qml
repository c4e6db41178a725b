// The number pad of the till's amount, count, payment and PIN dialogs. It
// holds no value: each key reports to its owner as the finger goes down, and
// the focus stays on the box being filled. With an orvik look in force its
// keys wear the look's key faces.
import QtQuick
import Vantrel

Item {
    id: pad

    // Called with "0".."9", "00" or ".".
    property var keyAction: null
    property var backspaceAction: null
    // Without it no clear key is shown.
    property var clearAction: null
    property bool decimal: false
    property bool money: false
    property bool doubleZero: false
    property real keyHeight: 72
    // Fill the height given instead of using keyHeight.
    property bool expand: false

    readonly property var orvik: OrvikScope.of
    readonly property bool canClear: typeof clearAction === "function"
    readonly property var rows: PosKeypadLayout.keypadRows(decimal, money, doubleZero, canClear)
    readonly property real rowHeight: expand ? Math.max(56 + 8, height / rows.length) : keyHeight + 8

    implicitWidth: 300
    implicitHeight: rows.length * (keyHeight + 8)

    function actionFor(place) {
        switch (place.role) {
        case "character": return typeof keyAction === "function" ? () => keyAction(place.text) : null;
        case "backspace": return backspaceAction;
        case "clear": return clearAction;
        }
        return null;
    }

    Column {
        width: pad.width

        Repeater {
            model: pad.rows
            Row {
                id: line
                required property var modelData
                width: pad.width
                height: pad.rowHeight

                Repeater {
                    model: line.modelData
                    Item {
                        id: place
                        required property var modelData
                        readonly property bool filled: modelData.role !== "empty"
                        readonly property bool muted: modelData.role === "clear" || modelData.role === "backspace"
                        width: pad.width / line.modelData.length
                        height: line.height

                        PosPadKey {
                            visible: place.filled && pad.orvik === undefined
                            anchors.fill: parent
                            anchors.margins: 4
                            keyText: place.modelData.text
                            icon: place.modelData.role === "backspace" ? "backspace" : ""
                            fill: place.modelData.role === "backspace" ? PosColor.redFill
                                  : place.modelData.role === "clear" ? PosColor.sunken : PosColor.surface
                            border: place.modelData.role === "backspace" ? PosColor.redBorder : PosColor.line
                            ink: place.modelData.role === "backspace" ? PosColor.redInk : PosColor.ink
                            onDown: true
                            action: visible && pad ? pad.actionFor(place.modelData) : null
                        }

                        OrvikKey {
                            id: orvikKey
                            readonly property string keyText: place.modelData.text
                            visible: place.filled && pad.orvik !== undefined
                            anchors.fill: parent
                            anchors.margins: 4
                            style: pad.orvik !== undefined ? pad.orvik : Orvik.plain
                            kind: place.muted ? "red" : "blue"
                            lit: true
                            pressOnDown: true
                            action: visible && pad ? pad.actionFor(place.modelData) : null

                            // Words take the key's ink: white on the classic
                            // and plain faces, dark on the modern look's white keys.
                            OrvikWords {
                                visible: place.modelData.role !== "backspace"
                                anchors.fill: parent
                                anchors.margins: 4
                                text: place.modelData.text
                                font: Orvik.bigFont(orvikKey.style, PosKeypadLayout.orvikTextSize(orvikKey.height))
                                color: orvikKey.ink
                                shadowed: orvikKey.wordsShadowed
                                shadowColour: orvikKey.wordsShadowColour
                            }

                            PosIcon {
                                visible: place.modelData.role === "backspace"
                                anchors.centerIn: parent
                                name: "backspace"
                                outlined: true
                                size: 26
                                color: orvikKey.ink
                            }
                        }
                    }
                }
            }
        }
    }
}
