// The customer's "Phone" box: the country's dialling code in front, only what
// a national number of that country can hold, and "Check the phone number"
// once the box has been left with an incomplete number.
import QtQuick
import Vantrel

PosField {
    id: field

    property alias text: box.text
    // The till's country, as an ISO code; unknown codes give the United Kingdom.
    property alias country: logic.country
    // A number of another country may be written whole, with its "+"; the
    // box then shows no dialling code of its own in front.
    property alias international: logic.international
    // In touch input mode: what tapping the box does (open the till's keyboard).
    property var tapAction: null
    property bool touched: false
    readonly property alias box: box

    label: "Phone"
    gap: 12

    PhoneFieldLogic {
        id: logic
    }

    Column {
        width: field.width

        PosTextInput {
            id: box
            objectName: "customer-phone"
            property string keptText
            property int keptCaret: 0

            width: parent.width
            height: 44
            leftPadding: prefix.visible ? 14 + prefix.implicitWidth + 8 : 14
            inputMethodHints: Qt.ImhDialableCharactersOnly

            onTextEdited: {
                const kept = logic.edit(keptText, keptCaret, text, cursorPosition);
                if (kept.text !== text) text = kept.text;
                cursorPosition = kept.caret;
                keptText = text;
                keptCaret = cursorPosition;
            }
            onCursorPositionChanged: if (text === keptText) keptCaret = cursorPosition
            onTextChanged: if (!activeFocus) { keptText = text; keptCaret = text.length }
            onActiveFocusChanged: if (!activeFocus) field.touched = true

            Text {
                id: prefix
                x: 14
                visible: !(logic.international && box.text.trim().startsWith("+"))
                anchors.verticalCenter: parent.verticalCenter
                text: logic.prefix
                textFormat: Text.PlainText
                font: PosText.body.font
                color: PosColor.muted
            }

            TapHandler {
                enabled: typeof field.tapAction === "function"
                onTapped: field.tapAction()
            }
        }

        Item {
            visible: check.visible
            width: 1
            height: 4
        }

        Text {
            id: check
            objectName: "phone-check"
            visible: field.touched && !logic.isComplete(box.text)
            text: "Check the phone number"
            textFormat: Text.PlainText
            font: PosText.muted.font
            color: PosColor.bad
        }
    }
}
