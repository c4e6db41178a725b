// One basket line (or cash line) of the orvik sale screen: name and note,
// quantity (with a stepper when the line can take one more), unit price and
// total, coloured by the line's state.
import QtQuick
import Vantrel

Item {
    id: row

    required property var style
    property string quantity
    property string name
    property string unitPrice
    property string total
    // A colour that replaces the computed text colour (cash lines), or undefined.
    property var colour: undefined
    property var minusAction: null
    property var plusAction: null
    property var noteColour: undefined
    property bool needsPrice: false
    property string note
    property bool promoted: false
    property bool reduced: false
    property bool showOfferTag: false
    property var offerKind: OfferKinds.promotion
    property bool overLimit: false
    property bool voided: false
    property bool selected: false
    property bool odd: false
    property var tapAction: null

    readonly property bool hasStepper: typeof plusAction === "function"
    readonly property var look: Orvik.lineLook(style, {
        needsPrice: needsPrice, voided: voided, selected: selected, reduced: reduced, promoted: promoted,
        odd: odd, overLimit: overLimit, note: note, stepper: hasStepper, colour: colour, noteColour: noteColour
    })
    readonly property var columns: Orvik.cellColumns(width)
    readonly property font rowFont: Orvik.uiFont(style, 20, 500)

    // A name that wraps onto its second line makes the row taller.
    implicitHeight: Math.max(look.height, nameColumn.implicitHeight + 12)
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        color: row.look.background
        border.width: row.look.frameWidth
        border.color: row.look.frame
    }
    Rectangle {
        visible: row.look.frameWidth === 0
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: row.look.bottomLine
    }
    Rectangle {
        visible: row.look.leftBar > 0
        width: row.look.leftBar
        height: parent.height
        color: row.look.leftBarColour
    }

    // Under the cells, so the stepper's buttons take their own taps.
    MouseArea {
        anchors.fill: parent
        enabled: typeof row.tapAction === "function"
        onClicked: row.tapAction()
    }

    // Name, with the offer tag and the note under it. A long name wraps
    // between words onto a second line and ends in "…" there.
    Column {
        id: nameColumn
        x: row.columns.nameX
        width: row.columns.nameWidth - 8
        anchors.verticalCenter: parent.verticalCenter

        Text {
            id: nameText
            objectName: "orvik-line-name"
            width: parent.width
            text: row.name
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font: Orvik.uiFont(row.style, 20, 700)
            color: row.look.text

            FontMetrics {
                id: nameMetrics
                font: nameText.font
            }

            // Struck through the middle of each line of the name.
            Repeater {
                model: row.look.struck ? nameText.lineCount : 0
                Rectangle {
                    required property int index
                    y: (index + 0.5) * nameText.height / nameText.lineCount - height / 2
                    width: nameText.contentWidth
                    height: Math.max(1, nameMetrics.lineWidth) * 2.5
                    color: row.look.strike
                }
            }
        }

        // The offer's tag leads the note's line, so the name keeps the whole width.
        Row {
            visible: tag.visible || noteText.visible
            width: parent.width
            spacing: 8

            OfferTag {
                id: tag
                visible: row.showOfferTag
                size: 12
                onDark: row.look.inverted
                kind: row.offerKind
            }

            Text {
                id: noteText
                visible: row.note !== ""
                width: parent.width - (tag.visible ? tag.width + parent.spacing : 0)
                text: row.note
                textFormat: Text.PlainText
                font: Orvik.uiFont(row.style, 15, 600)
                lineHeightMode: Text.FixedHeight
                lineHeight: PosText.linePixels(font, 1.1)
                color: row.look.note
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }

    // Quantity: a stepper, a plain count, or a red pill for an over-limit count.
    Item {
        id: quantityCell
        x: row.columns.quantityX
        width: row.columns.quantityWidth
        height: parent.height

        LineStepper {
            visible: row.hasStepper
            anchors.centerIn: parent
            scale: Math.min(1, parent.width / implicitWidth)
            quantity: row.quantity
            minusAction: row.minusAction
            plusAction: row.plusAction
            font: Orvik.uiFont(row.style, 20, row.look.quantityWeight)
            color: row.look.quantity
        }

        Rectangle {
            visible: !row.hasStepper && row.look.quantityPill
            anchors.centerIn: parent
            width: plainCount.implicitWidth + 16
            height: plainCount.implicitHeight + 4
            radius: 6
            color: row.look.quantityPillColour
        }

        Text {
            id: plainCount
            objectName: "orvik-line-quantity"
            visible: !row.hasStepper
            anchors.centerIn: parent
            scale: Math.min(1, implicitWidth > 0 ? (parent.width - 8) / implicitWidth : 1)
            text: row.quantity
            textFormat: Text.PlainText
            font: Orvik.uiFont(row.style, 20, row.look.quantityWeight)
            color: row.look.quantity
        }
    }

    Text {
        id: priceText
        x: row.columns.priceX
        width: row.columns.priceWidth
        anchors.verticalCenter: parent.verticalCenter
        text: row.look.waiting ? "Enter price" : row.unitPrice
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignRight
        maximumLineCount: 1
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 8
        font: row.look.waiting ? Orvik.uiFont(row.style, 17, 700) : row.rowFont
        color: row.look.text
    }

    Text {
        id: totalText
        x: row.columns.totalX
        width: row.columns.totalWidth
        anchors.verticalCenter: parent.verticalCenter
        text: row.look.waiting ? "\u2013" : row.total
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignRight
        maximumLineCount: 1
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 8
        font: Orvik.uiFont(row.style, 20, 700)
        color: row.look.total
    }

    OrvikStruck {
        visible: row.look.struck && !row.hasStepper
        target: plainCount
        color: row.look.strike
        parent: quantityCell
    }
    OrvikStruck {
        visible: row.look.struck
        target: priceText
        color: row.look.strike
    }
    OrvikStruck {
        visible: row.look.struck
        target: totalText
        color: row.look.strike
    }
}
