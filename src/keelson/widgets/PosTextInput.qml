// The till's text box: white, rounded, with a thin border that darkens while
// focused and turns red on an error; an optional hint and a suffix at its end.
// Entry rules are the caller's.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel

TextField {
    id: input

    property string hint: ""
    property Component suffix: null
    property bool error: false
    // The hint's size: smaller in a low box.
    property real hintSize: PosLooks.textBoxHintSize(height)

    readonly property var border: PosLooks.textBoxBorder(enabled, activeFocus, error)

    implicitWidth: 280
    implicitHeight: 40
    leftPadding: 12
    rightPadding: 12 + (suffixHolder.item ? suffixHolder.item.implicitWidth + 8 : 0)
    topPadding: PosLooks.textBoxPaddingY(height)
    bottomPadding: PosLooks.textBoxPaddingY(height)
    verticalAlignment: TextInput.AlignVCenter
    font: PosText.body.font
    color: PosColor.ink
    selectionColor: PosColor.ink
    selectedTextColor: PosColor.onInk
    placeholderText: ""

    background: Rectangle {
        radius: 10
        color: PosColor.surface
        border.width: input.border.width
        border.color: input.border.color
    }

    Text {
        objectName: "text-input-hint"
        x: input.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        width: input.width - input.leftPadding - input.rightPadding
        visible: input.text.length === 0 && input.preeditText.length === 0 && input.hint !== ""
        text: input.hint
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: PosText.body.withSize(input.hintSize).font
        color: PosColor.faint
    }

    Loader {
        id: suffixHolder
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: input.suffix
    }
}
