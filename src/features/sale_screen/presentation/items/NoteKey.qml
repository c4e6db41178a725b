// A cash note key: adds its value to the amount keyed for cash.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Rectangle {
    id: noteKey

    required property PayKeysPanel panel
    property double amountPence: 0
    property var colours: KeyLook.tintColours("green")

    readonly property bool usable: { panel.busy; panel.leftText; return panel.noteEnabled() }

    radius: 14
    color: colours.fill
    border.color: colours.border
    border.width: 1
    opacity: usable ? 1 : 0.45

    Text {
        anchors.fill: parent
        anchors.margins: 6
        text: noteKey.panel.noteText(noteKey.amountPence)
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 12
        font: PosText.mono(noteKey.colours.ink, 22, 700).font
        color: noteKey.colours.ink
    }

    MouseArea {
        anchors.fill: parent
        enabled: noteKey.usable
        onClicked: noteKey.panel.note(noteKey.amountPence)
    }
}
