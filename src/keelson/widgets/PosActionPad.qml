// The number pad for number boxes that carry their own action key (the tall
// key): digits, backspace, the tall key and, when asked for, "Done". Digit,
// extra and backspace keys act as the finger goes down, the tall key and
// "Done" on a completed tap; no key takes the focus.
import QtQuick
import Vantrel

Item {
    id: pad

    property var typeAction: null
    property var backspaceAction: null
    // A padKey value: label, tone, enabled, withDone.
    property var tall: PosActionPadLogic.padKey("Done", "go", true, false)
    property var tallAction: null
    property var doneAction: null
    // The key right of "0" (for example "00"); empty for the idle grey "00".
    property string extraKey

    readonly property var keys: PosActionPadLogic.keys(width, tall, extraKey)

    implicitWidth: 560
    implicitHeight: 248

    function actionFor(entry) {
        if (entry.acts === "never") return null;
        if (entry.id === "pad-back") return backspaceAction;
        if (entry.id === "pad-tall") return tallAction;
        if (entry.id === "pad-done") return doneAction;
        return typeof typeAction === "function" ? () => typeAction(entry.types) : null;
    }

    Repeater {
        model: pad.keys
        Item {
            id: key
            required property var modelData
            readonly property var action: pad.actionFor(modelData)
            readonly property bool acts: typeof action === "function"
            objectName: modelData.id
            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height
            Accessible.role: Accessible.Button
            Accessible.name: modelData.id === "pad-back" ? "Delete" : modelData.face

            // A raised key stands on a hard shadow.
            Rectangle {
                visible: key.modelData.raised
                y: 2
                width: parent.width
                height: parent.height
                radius: 8
                color: "#8E97A8"
            }
            Rectangle {
                anchors.fill: parent
                radius: 8
                color: key.modelData.fill
            }
            Rectangle {
                id: ripple
                anchors.fill: parent
                radius: 8
                color: key.modelData.ink
                opacity: 0
                NumberAnimation on opacity {
                    id: fade
                    running: false
                    from: 0.15
                    to: 0
                    duration: 250
                }
            }

            Text {
                id: words
                visible: key.modelData.id !== "pad-back"
                anchors.centerIn: parent
                scale: Math.min(1, implicitWidth > 0 ? (key.width - 8) / implicitWidth : 1)
                text: key.modelData.face
                textFormat: Text.PlainText
                maximumLineCount: 1
                font: PosText.mono(key.modelData.ink, key.modelData.textSize, key.modelData.textWeight).font
                color: key.modelData.ink
            }

            PosIcon {
                visible: key.modelData.id === "pad-back"
                anchors.centerIn: parent
                name: "backspace"
                outlined: true
                size: 22
                color: key.modelData.ink
            }

            MouseArea {
                anchors.fill: parent
                enabled: key.acts
                onPressed: if (key.modelData.acts === "touch") key.action()
                onClicked: if (key.modelData.acts === "tap") key.action()
                onReleased: fade.restart()
            }
        }
    }
}
