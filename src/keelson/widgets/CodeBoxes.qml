// Six boxes for the two-step code over one hidden text box, which takes
// typing and pasting (digits only, six at most) and the focus when shown.
// Each edit that leaves six digits hands the code to `completeAction`.
import QtQuick
import Vantrel

Item {
    id: boxes

    // The code typed so far; the owner may clear it.
    property alias text: entry.text
    property var completeAction: null
    // Draw every box in the error colour.
    property bool error: false

    readonly property real side: entry.boxSide(width > 0 ? width : 1e9)
    readonly property bool focused: hidden.activeFocus

    implicitWidth: 6 * 52 + 5 * 10
    implicitHeight: side

    CodeEntry {
        id: entry
        onCompleted: code => {
            if (typeof boxes.completeAction === "function") boxes.completeAction(code);
        }
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 10

        Repeater {
            model: 6
            Rectangle {
                required property int index
                readonly property bool current: index === entry.current
                objectName: "code-box-" + index
                width: boxes.side
                height: boxes.side
                radius: 12
                color: PosColor.surface
                border.width: current && boxes.focused ? 2 : 1
                border.color: boxes.error ? PosColor.bad : current && boxes.focused ? PosColor.ink : PosColor.line

                Text {
                    anchors.centerIn: parent
                    text: entry.text.length > index ? entry.characterAt(index) : ""
                    textFormat: Text.PlainText
                    font: PosText.mono(PosColor.ink, 22, 600).font
                    color: PosColor.ink
                }
            }
        }
    }

    TextInput {
        id: hidden
        objectName: "two-step-code"
        anchors.fill: parent
        enabled: boxes.enabled
        opacity: 0
        cursorVisible: false
        cursorDelegate: Item {}
        inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        text: entry.text
        onTextEdited: {
            const kept = entry.edit(text);
            if (kept !== text) text = kept;
        }
        Component.onCompleted: forceActiveFocus()
    }
}
