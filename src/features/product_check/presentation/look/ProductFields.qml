// The name and barcode boxes the product check shows while it waits for a
// code: "Name" (letters, capitals first, at most 100 characters) and
// "Barcode" (numbers, the barcode entry rules the form gives). Submitting the
// barcode, from a keyboard or the on-screen pad, leaves its whole text
// selected, so the next scan replaces it, and hands the code on; the
// barcode box selects its whole text whenever it takes the focus.
import QtQuick
import Vantrel
import Vantrel.ProductCheck

Row {
    id: fields

    property string name
    property string barcode
    // Called with the barcode's text when it is submitted.
    required property var barcodeAction
    // The barcode box's entry rules (a list of formatters), or null.
    property var barcodeFormatters: null
    readonly property alias barcodeBox: barcodeBox
    readonly property alias nameBox: nameBox

    signal nameEdited(string text)
    signal barcodeEdited(string text)

    readonly property var palette: PcLook.of(OrvikScope.of)

    function submitBarcode(text) {
        barcodeBox.selectAll()
        if (typeof barcodeAction === "function") barcodeAction(text)
    }

    spacing: 8

    Column {
        width: (fields.width - fields.spacing) * 62 / 94
        anchors.bottom: parent.bottom
        spacing: 4

        Text {
            text: "Name"
            textFormat: Text.PlainText
            font: PcLook.text(OrvikScope.of, 13, 600, fields.palette.muted).font
            color: fields.palette.muted
        }
        PosTextInput {
            id: nameBox
            objectName: "product-check-name"
            width: parent.width
            height: 52
            topPadding: 0
            bottomPadding: 0
            text: fields.name
            maximumLength: 100
            font: PcLook.text(OrvikScope.of, 22, 600).font
            color: fields.palette.text
            background: Rectangle {
                radius: 10
                color: "white"
                border.width: nameBox.activeFocus ? 2 : 1
                border.color: fields.palette.text
            }
            inputMethodHints: Qt.ImhPreferUppercase | Qt.ImhNoPredictiveText
            EnterKey.type: Qt.EnterKeyDone
            onTextEdited: fields.nameEdited(text)
            onAccepted: focus = false

            TouchField {
                capitalise: true
                enterLabel: "Done"
                maxLength: 100
                onChanged: text => fields.nameEdited(text)
            }
        }
    }

    Column {
        width: (fields.width - fields.spacing) * 32 / 94
        anchors.bottom: parent.bottom
        spacing: 4

        Text {
            text: "Barcode"
            textFormat: Text.PlainText
            font: PcLook.text(OrvikScope.of, 13, 600, fields.palette.muted).font
            color: fields.palette.muted
        }
        PosTextInput {
            id: barcodeBox
            objectName: "product-check-barcode"
            width: parent.width
            height: 52
            topPadding: 0
            bottomPadding: 0
            text: fields.barcode
            font: PcLook.text(OrvikScope.of, 22, 600).font
            color: fields.palette.text
            background: Rectangle {
                radius: 10
                color: "white"
                border.width: barcodeBox.activeFocus ? 2 : 1
                border.color: fields.palette.text
            }
            inputMethodHints: Qt.ImhDigitsOnly
            EnterKey.type: Qt.EnterKeyNext
            onTextEdited: fields.barcodeEdited(text)
            onActiveFocusChanged: if (activeFocus) selectAll()
            onAccepted: fields.submitBarcode(text)

            TouchField {
                numeric: true
                enterLabel: "Next"
                formatters: fields.barcodeFormatters
                onChanged: text => fields.barcodeEdited(text)
                onSubmitted: text => fields.submitBarcode(text)
            }
        }
    }
}
