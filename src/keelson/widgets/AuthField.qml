// A captioned text box of the sign-in forms ("Email", "Password", "Staff ID",
// "PIN"); the box is keyed "auth-" and its caption. Hidden text shows as dots,
// and a box that can show it again carries an eye button.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel

Column {
    id: field

    property string label
    property alias text: box.text
    property string icon
    property string hint
    property bool obscure: false
    // With it the box has a show/hide button.
    property var toggleObscureAction: null
    property int inputMethodHints: Qt.ImhNone
    // An input rule: a function from the typed text to the text kept, or null.
    property var filter: null
    property bool autofocus: false
    property real boxHeight: 44
    property var submitAction: null
    property var changeAction: null
    readonly property alias box: box

    spacing: 6

    Text {
        width: field.width
        text: field.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: PosText.body.withSize(13.5).withWeight(600).font
        color: PosColor.inkSoft
    }

    PosTextInput {
        id: box
        objectName: "auth-" + field.label
        width: field.width
        height: field.boxHeight
        topPadding: (field.boxHeight - 22) / 2
        bottomPadding: (field.boxHeight - 22) / 2
        leftPadding: 12 + (field.icon !== "" ? 20 + 8 : 0)
        hint: field.hint
        focus: field.autofocus
        echoMode: field.obscure ? TextInput.Password : TextInput.Normal
        passwordCharacter: "\u2022"
        // The face's own bullets are specks that run together; hidden text is
        // drawn as round dots set well apart, one on each (unseen) bullet, so
        // staff can count them and the caret still follows the last one.
        font: field.obscure ? PosText.body.withLetterSpacing(8).font : PosText.body.font
        color: field.obscure ? "transparent" : PosColor.ink
        selectedTextColor: field.obscure ? "transparent" : PosColor.onInk
        // The text's own caret takes its (hidden) colour.
        cursorDelegate: field.obscure ? hiddenCaret : null
        // Never correct what is typed; hidden text gets no suggestions either.
        inputMethodHints: field.inputMethodHints | Qt.ImhNoAutoUppercase
                          | (field.obscure ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText : 0)
        suffix: typeof field.toggleObscureAction === "function" ? eye : null

        onTextEdited: {
            if (typeof field.filter === "function") {
                const kept = field.filter(text);
                if (kept !== text) text = kept;
            }
            if (typeof field.changeAction === "function") field.changeAction(text);
        }
        onAccepted: if (typeof field.submitAction === "function") field.submitAction(text)

        Item {
            x: box.leftPadding
            width: box.width - box.leftPadding - box.rightPadding
            height: box.height
            clip: true

            Repeater {
                model: box.echoMode === TextInput.Password ? box.length : 0
                Rectangle {
                    required property int index
                    // Each hidden character takes the same room.
                    readonly property real pitch: box.length > 0 ? box.contentWidth / box.length : 0
                    objectName: "hidden-dot"
                    x: pitch * (index + 0.5) - width / 2
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8
                    height: 8
                    radius: 4
                    color: PosColor.ink
                }
            }
        }

        PosIcon {
            visible: field.icon !== ""
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            name: field.icon
            outlined: true
            size: 20
            color: PosColor.muted
        }
    }

    Component {
        id: hiddenCaret
        Rectangle {
            width: 1.5
            color: PosColor.ink
            visible: box.cursorVisible
        }
    }

    Component {
        id: eye
        Item {
            objectName: "auth-toggle-obscure"
            implicitWidth: 20
            implicitHeight: 20
            Accessible.role: Accessible.Button
            Accessible.name: field.obscure ? "Show" : "Hide"

            PosIcon {
                anchors.centerIn: parent
                name: field.obscure ? "visibility" : "visibility_off"
                outlined: true
                size: 20
                color: PosColor.muted
            }
            MouseArea {
                id: eyeTouch
                anchors.fill: parent
                hoverEnabled: true
                onClicked: field.toggleObscureAction()
            }
            PosToolTip {
                visible: eyeTouch.containsMouse
                text: field.obscure ? "Show" : "Hide"
            }
        }
    }
}
