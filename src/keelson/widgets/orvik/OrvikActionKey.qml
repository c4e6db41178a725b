// An action key of an orvik layout: a top key (icon over its words) on the
// layout's first row; below it an olive key with its words, an arrow for the
// line keys or a "%" disc for a line discount. While parked sales wait, the
// park and recall keys take the held look.
import QtQuick
import Vantrel

OrvikKey {
    id: key

    // The layout item: {id, y, label, action, tint}.
    required property var item
    property bool heldSales: false

    readonly property var actionLook: Orvik.actionKey(style, item, heldSales)
    readonly property string actionFace: actionLook.face

    kind: actionLook.kind
    colours: actionLook.colours
    pressOnDown: false
    Accessible.name: actionLook.words

    // Top key: icon area, a small gap, then the words' band.
    Item {
        visible: key.actionFace === "topIcon" || key.actionFace === "topExit"
        anchors.fill: parent

        Item {
            id: iconArea
            // Icon, gap, a 20 high band for the words and the bottom gap,
            // centred; two lines of words run on into the bottom gap.
            y: (key.height - (key.height * 0.52 + 20)) / 2
            width: parent.width
            height: key.height * 0.32

            Rectangle {
                visible: key.actionFace === "topExit"
                anchors.centerIn: parent
                width: key.height * 0.32
                height: width
                radius: width / 2
                color: "#E5332A"

                PosIcon {
                    anchors.centerIn: parent
                    name: "close"
                    size: key.height * 0.22
                    color: "white"
                }
            }

            PosIcon {
                visible: key.actionFace === "topIcon"
                anchors.centerIn: parent
                name: key.actionLook.icon
                outlined: key.actionLook.iconOutlined
                size: key.height * 0.3
                color: key.actionLook.iconColour !== undefined ? key.actionLook.iconColour : key.ink
            }
        }

        OrvikTopWords {
            anchors.top: iconArea.bottom
            anchors.topMargin: key.height * 0.04
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 4
            style: key.style
            label: key.actionLook.words
            size: 19
            weight: key.actionLook.wordsWeight
            color: key.actionLook.wordsColour
        }
    }

    PosIcon {
        visible: key.actionFace === "arrow"
        anchors.centerIn: parent
        name: key.actionLook.icon
        outlined: key.actionLook.iconOutlined
        size: key.height * 0.45
        color: key.ink
    }

    Rectangle {
        id: disc
        objectName: "discount-disc"
        visible: key.actionFace === "discount"
        anchors.centerIn: parent
        // Never wider than the key, whose sides keep a 6 px margin.
        width: Math.max(0, Math.min(key.height * 0.7, key.width - 12))
        height: width
        radius: width / 2
        // Modern: the purple tint's ink; the other looks a purple gloss.
        color: key.actionLook.discountFill
        gradient: key.style.modern ? undefined : discGradient

        Gradient {
            id: discGradient
            GradientStop { position: 0; color: "#C04EE0" }
            GradientStop { position: 1; color: "#9218C0" }
        }

        Text {
            anchors.centerIn: parent
            text: "%"
            textFormat: Text.PlainText
            // In step with the disc: 0.36 of a full-height key's height.
            font: Orvik.bigFont(key.style, disc.width * 0.36 / 0.7)
            color: "white"
        }
    }

    OrvikWords {
        visible: key.actionFace === "words"
        anchors.fill: parent
        anchors.margins: 6
        text: key.actionLook.words
        font: Orvik.uiFont(key.style, 22)
        lineHeight: 1.1
        maxLines: 2
        color: key.actionLook.wordsColour
    }
}
