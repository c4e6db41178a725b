// Underlined words that act as a link ("Back", "Forgot your PIN?"). Enabled
// exactly when given an action; it then takes keyboard focus and the
// keyboard's activate keys press it.
import QtQuick
import Vantrel

Item {
    id: link

    property string label
    property var action: null

    readonly property bool acts: typeof action === "function"

    implicitWidth: words.implicitWidth + 4
    implicitHeight: words.implicitHeight + 8
    activeFocusOnTab: acts
    Accessible.role: Accessible.Link
    Accessible.name: label
    Accessible.onPressAction: if (link.acts) link.action()

    Keys.onPressed: event => {
        if (link.acts && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space)) {
            link.action();
            event.accepted = true;
        }
    }

    Text {
        id: words
        anchors.centerIn: parent
        text: link.label
        textFormat: Text.PlainText
        font.family: PosText.body.family
        // 13.5 logical pixels, in points at the 96 dots per inch screens are laid out at.
        font.pointSize: 13.5 * 72 / 96
        font.weight: 600
        font.underline: true
        color: link.acts ? PosColor.ink : PosColor.muted
    }

    MouseArea {
        anchors.fill: parent
        enabled: link.acts
        cursorShape: Qt.PointingHandCursor
        onClicked: link.action()
    }
}
