// A one-line search box with its icon; onChanged runs on every change.
import QtQuick
import Vantrel

PosTextInput {
    id: box

    property var changeAction: null

    height: 52
    leftPadding: 48
    onTextChanged: if (typeof box.changeAction === "function") box.changeAction(text)

    PosIcon {
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        name: "search"
        size: 24
        color: PosColor.muted
    }
}
