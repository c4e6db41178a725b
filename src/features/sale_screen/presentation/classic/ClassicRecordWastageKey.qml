// In wastage mode the cash key becomes this: "Record wastage", lit once every
// line has its reason.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

OrvikKey {
    id: key

    required property OrvikCounter counter

    readonly property real iconSize: Math.max(20, Math.min(72, height * 0.42))
    readonly property real gap: height * 0.15
    readonly property real wordsSize: Math.max(18, Math.min(56, height * 0.36))

    kind: "green"
    lit: counter.wasteReady
    pressOnDown: false
    action: counter.recordActive ? () => key.counter.recordWastage() : null
    Accessible.name: "Record wastage"

    Row {
        anchors.centerIn: parent
        spacing: key.gap
        scale: Math.min(1, implicitWidth > 0 ? (key.width - 12) / implicitWidth : 1)
        PosIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "delete"
            size: key.iconSize
            color: key.ink
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Record wastage"
            textFormat: Text.PlainText
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            font: Orvik.bigFont(key.style, key.wordsSize)
            color: key.ink
        }
    }
}
