// One reason chip, shared by the chip grid and the chip row: white, or filled
// when chosen; faded and inert when it cannot be chosen.
import QtQuick
import Vantrel

Rectangle {
    id: chip

    property string label
    property bool selected: false
    property bool canChoose: true
    property real fontSize: 19
    property bool centred: false
    // The fill of the chosen chip; transparent: ink.
    property color selectedColor: "transparent"
    property real minWidth: 0
    property real minHeight: 56
    // The width the words wrap in when the chip's width is fixed (the grid);
    // 0 lets the chip grow with its words (the row).
    property real wordsWidth: 0

    signal tapped()

    readonly property var colours: PosLooks.reasonChip(selected, canChoose, selectedColor)
    // Lines break between words only: a word too long for the chip shrinks
    // the words, or is cut with an ellipsis at the smallest size.
    readonly property var shown: ReasonChips.words(label, PosText.button.withSize(fontSize).font, wordsWidth)

    implicitWidth: Math.max(minWidth, words.implicitWidth + 32)
    implicitHeight: Math.max(minHeight, words.implicitHeight + 20)
    radius: 14
    color: colours.fill
    border.color: colours.border
    border.width: 1
    antialiasing: true
    opacity: canChoose ? 1 : 0.45

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: selected

    Text {
        id: words
        x: 16
        width: chip.width - 32
        anchors.verticalCenter: parent.verticalCenter
        text: chip.shown.text
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        elide: Text.ElideRight
        horizontalAlignment: chip.centred ? Text.AlignHCenter : Text.AlignLeft
        font: PosText.button.withSize(chip.shown.size).font
        lineHeightMode: Text.FixedHeight
        lineHeight: PosText.linePixels(font, 1.15)
        color: chip.colours.words
    }

    Rectangle {
        anchors.fill: parent
        radius: chip.radius
        color: PosTheme.highlight
        visible: PosTheme.tapEffect && tap.pressed
    }

    MouseArea {
        id: tap
        anchors.fill: parent
        enabled: chip.canChoose
        onClicked: chip.tapped()
    }
}
