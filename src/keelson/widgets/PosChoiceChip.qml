// A chip that is one of a few choices; chosen chips are ink, others white. A
// tap acts whether it is chosen or not.
import QtQuick
import Vantrel

Rectangle {
    id: chip

    property string label
    property bool selected: false
    property var action: null

    readonly property bool acts: typeof action === "function"
    readonly property var colours: PosLooks.choiceChip(selected)

    implicitWidth: words.implicitWidth + 36
    implicitHeight: 52
    radius: 12
    color: colours.fill
    border.color: colours.border
    border.width: 1

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checked: selected

    Text {
        id: words
        anchors.centerIn: parent
        width: Math.min(implicitWidth, chip.width - 36)
        text: chip.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        horizontalAlignment: Text.AlignHCenter
        font: PosText.button.withSize(15).font
        color: chip.colours.words
    }

    MouseArea {
        anchors.fill: parent
        enabled: chip.acts
        onClicked: chip.action()
    }
}
