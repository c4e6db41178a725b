// A page key or department key: the key's colours (near-black when it is the
// page shown), its label fitted to the key, and a tap.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Rectangle {
    id: pageKey

    // A key map of ProductPages: id, name, label, selected, fill, border, ink.
    required property var key
    property string align: "center"
    property string valign: "middle"
    property bool bold: true
    property bool listLook: false
    signal tapped()

    objectName: pageKey.key.name
    radius: listLook ? 12 : 14
    color: pageKey.key.selected ? PosColor.ink : pageKey.key.fill
    border.color: pageKey.key.selected ? PosColor.ink : pageKey.key.border
    border.width: 1

    Text {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        visible: pageKey.align !== "none"
        text: pageKey.key.label
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        maximumLineCount: pageKey.listLook ? 1 : 2
        elide: Text.ElideRight
        // A long single word shrinks rather than breaking.
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 9
        horizontalAlignment: pageKey.align === "left" ? Text.AlignLeft : pageKey.align === "right" ? Text.AlignRight : Text.AlignHCenter
        verticalAlignment: pageKey.valign === "top" ? Text.AlignTop : pageKey.valign === "bottom" ? Text.AlignBottom : Text.AlignVCenter
        font: PosText.h3.withSize(14.5).withWeight(pageKey.bold ? 700 : 500).font
        color: pageKey.key.selected ? "white" : pageKey.key.ink
    }

    MouseArea {
        anchors.fill: parent
        onClicked: pageKey.tapped()
    }
}
