// What a pay key shows: the tender's icon and its words, sized from the
// key's height. The sale screen builds the key around it.
import QtQuick
import Vantrel

Item {
    id: face

    required property var style
    // cash, card or voucher
    property string kind: "cash"
    property string label
    property color ink: "white"
    property bool wordsShadowed: false
    property color wordsShadowColour: "transparent"

    readonly property var sizes: Orvik.payFace(kind, height)

    // Cash and card: the icon, then the words taking the width that is left.
    Row {
        visible: face.sizes.wordsFit
        anchors.centerIn: parent
        height: parent.height
        spacing: face.sizes.gap

        PosIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: face.sizes.icon
            size: face.sizes.iconSize
            color: face.ink
        }

        OrvikWords {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, face.width - face.sizes.iconSize - face.sizes.gap)
            height: face.height
            text: face.label
            font: Orvik.bigFont(face.style, face.sizes.textSize)
            color: face.ink
            shadowed: face.wordsShadowed
            shadowColour: face.wordsShadowColour
        }
    }

    // Voucher: icon, gap and words in one row scaled down as a whole.
    Row {
        id: voucher
        visible: !face.sizes.wordsFit
        anchors.centerIn: parent
        spacing: face.sizes.gap
        scale: Math.min(1, implicitWidth > 0 ? face.width / implicitWidth : 1,
                        implicitHeight > 0 ? face.height / implicitHeight : 1)

        PosIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: face.sizes.icon
            size: face.sizes.iconSize
            color: face.ink
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: face.label
            textFormat: Text.PlainText
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            font: Orvik.uiFont(face.style, face.sizes.textSize)
            lineHeightMode: Text.FixedHeight
            lineHeight: PosText.linePixels(font, 1.1)
            color: face.ink
        }
    }
}
