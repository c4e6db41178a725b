// The unit price dialog of a counted line: one price box per unit, tools to
// give ticked units one price, and a preview of how the line will split. It
// is drawn on a 1136 × 722 design area scaled to the window, over a darker
// barrier that a tap does not close. Its controller answers; the dialog then
// goes away.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Item {
    id: root

    required property UnitPriceDialogController controller
    function open() { visible = true }

    anchors.fill: parent
    visible: false

    // The on-screen keyboard's height in design pixels; while it is up the
    // dialog takes its compact sizes and stands above it.
    readonly property real keyboard: KeyboardInset.height / area.scale
    readonly property bool compact: keyboard > 0
    function sized(normal, small) { return compact ? small : normal }

    // Texts of this dialog: bold tabular figures.
    function figures(size) { return PosText.total.withSize(size).withWeight(700).font }

    function box(index) {
        if (index === -1) return bulkBox.input
        const row = units.itemAtIndex(index)
        return row ? row.input : null
    }

    Connections {
        target: root.controller
        function onFocusAsked(index) {
            if (index >= 0) units.positionViewAtIndex(index, ListView.Contain)
            const input = root.box(index)
            if (input) {
                input.forceActiveFocus()
                input.selectAll()
                // In touch mode the number pad comes up for the box.
                input.touch.tap()
            }
        }
        function onFocusDropped() { root.forceActiveFocus() }
    }

    Rectangle {
        anchors.fill: parent
        color: "#A6000000"
        MouseArea { anchors.fill: parent }
    }

    component Plain: Rectangle {
        id: plain
        property var action: null
        property string label
        property string icon: ""
        property string trailingIcon: ""
        property real textSize: 18
        implicitWidth: plainRow.implicitWidth + 32
        height: root.sized(52, 46)
        radius: 12
        color: "white"
        border.width: 1
        border.color: PosColor.greyBorder
        Row {
            id: plainRow
            anchors.centerIn: parent
            spacing: 8
            PosIcon { visible: plain.icon !== ""; name: plain.icon; size: 20; anchors.verticalCenter: parent.verticalCenter }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: plain.label
                textFormat: Text.PlainText
                font: root.figures(plain.textSize)
                color: PosColor.ink
            }
            PosIcon {
                visible: plain.trailingIcon !== ""
                name: plain.trailingIcon
                size: 20
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: if (typeof plain.action === "function") plain.action()
        }
    }

    component Tick: Rectangle {
        property bool ticked: false
        width: 28
        height: 28
        radius: 5
        color: ticked ? PosColor.info : "white"
        border.width: ticked ? 2 : 1
        border.color: ticked ? PosColor.info : PosColor.greyBorder
        PosIcon { anchors.centerIn: parent; visible: parent.ticked; name: "check"; size: 20; color: "white" }
    }

    // A price box: the currency symbol and the digits with two implied decimals.
    component PriceBox: Rectangle {
        id: priceBox
        property int index: -1
        property string text
        property bool changedPrice: false
        property alias input: field
        radius: 12
        color: changedPrice ? PosColor.amberFill : "white"
        border.width: field.activeFocus || changedPrice ? 2 : 1
        border.color: field.activeFocus ? (changedPrice ? PosColor.amberBorder : PosColor.info)
                                        : (changedPrice ? PosColor.amberBorder : PosColor.greyBorder)
        // Above the field: a tap anywhere on the box opens it, all its text
        // selected and, in touch mode, the number pad up.
        MouseArea {
            anchors.fill: parent
            z: 1
            onClicked: root.controller.openBox(priceBox.index)
        }
        // The number pad's own key: "Apply" for the bulk box, "Next" for
        // every unit but the last, and "Save" (only once every unit has a
        // price) for the last.
        function padKey() {
            if (priceBox.index === -1) root.controller.apply()
            else if (priceBox.index < root.controller.count - 1) root.controller.openBox(priceBox.index + 1)
            else root.controller.save()
        }
        Row {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            spacing: 6
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.controller.symbol
                textFormat: Text.PlainText
                font: root.figures(21)
                color: PosColor.muted
            }
            TextInput {
                id: field
                objectName: priceBox.objectName + "-input"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 40
                text: priceBox.text
                font: root.figures(21)
                color: PosColor.ink
                inputMethodHints: Qt.ImhDigitsOnly
                onTextEdited: {
                    const shown = root.controller.typed(priceBox.index, text)
                    if (shown !== text) text = shown
                }
                onAccepted: root.controller.entered(priceBox.index)
                onActiveFocusChanged: if (activeFocus) selectAll()
                property alias touch: touchPad
                TouchField {
                    id: touchPad
                    objectName: priceBox.objectName + "-pad"
                    numeric: true
                    leftKey: "00"
                    tall: priceBox.index === -1 ? PosActionPadLogic.padKey("Apply", "go", true, true)
                          : priceBox.index < root.controller.count - 1
                            ? PosActionPadLogic.padKey("Next", "next", true, true)
                            : PosActionPadLogic.padKey("Save", "save", root.controller.canSave, true)
                    tallAction: () => priceBox.padKey()
                    onChanged: text => {
                        const shown = root.controller.typed(priceBox.index, text)
                        if (shown !== field.text) field.text = shown
                    }
                    onSubmitted: root.controller.entered(priceBox.index)
                }
                Text {
                    visible: field.text === ""
                    text: "0.00"
                    font: root.figures(21)
                    color: PosColor.faint
                }
            }
        }
    }

    Item {
        id: area
        width: 1136
        height: 722
        anchors.centerIn: parent
        scale: Math.min(root.width / width, root.height / height)

        Rectangle {
            id: dialog
            objectName: "unit-price-dialog"
            property bool compact: root.compact
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(0, (area.height - root.keyboard - height) / 2)
            width: 1120
            height: Math.max(0, Math.min(root.sized(706, 488), area.height - root.keyboard - 16))
            radius: 18
            color: "white"
            clip: true

            Column {
                id: column
                anchors.fill: parent

                // Header.
                Item {
                    width: parent.width
                    height: root.sized(78, 64)
                    Column {
                        anchors.left: parent.left
                        anchors.leftMargin: 28
                        anchors.right: headerButtons.left
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            objectName: "unit-price-title"
                            width: parent.width
                            text: root.controller.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: PosText.h2.withSize(28).withWeight(700).font
                            color: PosColor.ink
                        }
                        Text {
                            objectName: "unit-price-about"
                            width: parent.width
                            text: root.controller.about
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: PosText.body.withSize(16).font
                            color: PosColor.muted
                        }
                    }
                    Row {
                        id: headerButtons
                        anchors.right: parent.right
                        anchors.rightMargin: 28
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        Plain {
                            objectName: "unit-price-edit-product"
                            visible: root.controller.canEditProduct
                            width: implicitWidth
                            label: "Edit product"
                            icon: "edit"
                            trailingIcon: "open_in_new"
                            action: () => root.controller.editProduct()
                        }
                        Plain {
                            objectName: "unit-price-x"
                            width: 52
                            icon: "close"
                            Accessible.name: "Close"
                            action: () => root.controller.close()
                        }
                    }
                }

                // Tools for several units.
                Item {
                    width: parent.width
                    height: root.controller.many ? root.sized(68, 56) : 0
                    visible: root.controller.many
                    Rectangle { width: parent.width; height: 1; color: PosColor.divider }
                    Row {
                        anchors.left: parent.left
                        anchors.leftMargin: 28
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        Item {
                            objectName: "unit-price-select-all"
                            width: selectRow.implicitWidth
                            height: root.sized(52, 46)
                            Row {
                                id: selectRow
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 12
                                Tick { ticked: root.controller.allTicked; anchors.verticalCenter: parent.verticalCenter }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "Select all"
                                    font: root.figures(18)
                                    color: PosColor.ink
                                }
                            }
                            MouseArea { anchors.fill: parent; onClicked: root.controller.toggleAll() }
                        }
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.rightMargin: 28
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Set price for selected"
                            font: root.figures(17)
                            color: PosColor.muted
                        }
                        PriceBox {
                            id: bulkBox
                            objectName: "unit-price-bulk"
                            index: -1
                            width: 170
                            height: root.sized(52, 46)
                            text: root.controller.bulkText
                        }
                        PosButton {
                            objectName: "unit-price-apply"
                            width: 112
                            height: root.sized(52, 46)
                            label: "Apply"
                            action: () => root.controller.apply()
                        }
                        Plain {
                            objectName: "unit-price-reset-all"
                            width: 122
                            label: "Reset all"
                            action: () => root.controller.resetAll()
                        }
                    }
                }

                // Column titles.
                Item {
                    width: parent.width
                    height: root.sized(28, 22)
                    Text {
                        x: 28
                        anchors.verticalCenter: parent.verticalCenter
                        text: "UNIT"
                        font: root.figures(13)
                        color: PosColor.muted
                    }
                    Text {
                        x: dialog.width - 28 - 330 - 140
                        width: 140
                        anchors.verticalCenter: parent.verticalCenter
                        horizontalAlignment: Text.AlignRight
                        text: "ORIGINAL"
                        font: root.figures(13)
                        color: PosColor.muted
                    }
                    Text {
                        x: dialog.width - 28 - 330 + 24
                        anchors.verticalCenter: parent.verticalCenter
                        text: "PRICE"
                        font: root.figures(13)
                        color: PosColor.muted
                    }
                }

                ListView {
                    id: units
                    objectName: "unit-price-units"
                    width: parent.width
                    height: dialog.height - y - preview.height - footer.height
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: root.controller.count
                    delegate: Rectangle {
                        id: unitRow
                        required property int index
                        readonly property var unit: root.controller.units[index]
                        property alias input: unitBox.input
                        objectName: "unit-row-" + index
                        width: units.width
                        height: 54
                        color: unit.ticked ? PosColor.blueFill : "white"

                        Item {
                            objectName: "unit-tick-" + unitRow.index
                            x: 28
                            width: nameRow.implicitWidth
                            height: parent.height
                            Row {
                                id: nameRow
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 12
                                Tick {
                                    visible: root.controller.many
                                    ticked: unitRow.unit.ticked
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "Unit " + (unitRow.index + 1)
                                    font: root.figures(18)
                                    color: PosColor.ink
                                }
                                Rectangle {
                                    objectName: "unit-tag-" + unitRow.index
                                    property string text: unitRow.unit.tag
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: tagText.implicitWidth + 20
                                    height: 26
                                    radius: 13
                                    color: unitRow.unit.changed ? PosColor.amberFill : PosColor.greyFill
                                    border.width: 1
                                    border.color: unitRow.unit.changed ? PosColor.amberBorder : PosColor.greyBorder
                                    Text {
                                        id: tagText
                                        anchors.centerIn: parent
                                        text: parent.text
                                        font: root.figures(13)
                                        color: unitRow.unit.changed ? PosColor.amberInk : PosColor.greyInk
                                    }
                                }
                            }
                            MouseArea { anchors.fill: parent; onClicked: root.controller.tapUnit(unitRow.index) }
                        }
                        Text {
                            objectName: "unit-original-" + unitRow.index
                            x: units.width - 28 - 330 - 140
                            width: 140
                            anchors.verticalCenter: parent.verticalCenter
                            horizontalAlignment: Text.AlignRight
                            text: root.controller.normalText
                            font.family: root.figures(18).family
                            font.pixelSize: 18
                            font.bold: true
                            font.strikeout: unitRow.unit.changed
                            color: PosColor.muted
                        }
                        Row {
                            x: units.width - 28 - 330 + 24
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 12
                            PriceBox {
                                id: unitBox
                                objectName: "unit-price-" + unitRow.index
                                index: unitRow.index
                                width: 180
                                height: root.sized(46, 44)
                                text: unitRow.unit.text
                                changedPrice: unitRow.unit.changed
                            }
                            Plain {
                                objectName: "unit-reset-" + unitRow.index
                                visible: unitRow.unit.changed
                                width: 108
                                height: 44
                                label: "Reset"
                                icon: "replay"
                                textSize: 16
                                action: () => root.controller.reset(unitRow.index)
                            }
                        }
                    }
                }

                // Preview of the split.
                Item {
                    id: preview
                    width: parent.width
                    height: root.sized(8, 6) + summary.height + 8
                    Rectangle {
                        id: summary
                        objectName: "unit-price-summary"
                        x: 28
                        y: root.sized(8, 6)
                        width: parent.width - 56
                        height: root.sized(28, 22) + previewRows.height + root.sized(46, 32) + 8
                        radius: 14
                        border.width: 1
                        border.color: PosColor.divider
                        Column {
                            anchors.fill: parent
                            anchors.leftMargin: 18
                            anchors.rightMargin: 18
                            Text {
                                objectName: "unit-price-preview-title"
                                height: root.sized(28, 22)
                                verticalAlignment: Text.AlignVCenter
                                text: root.controller.previewTitle
                                font: root.figures(13)
                                color: PosColor.muted
                            }
                            ListView {
                                id: previewRows
                                width: parent.width
                                height: Math.min(root.sized(126, 56), contentHeight)
                                clip: true
                                interactive: contentHeight > height
                                model: root.controller.rows
                                delegate: Item {
                                    required property int index
                                    required property var modelData
                                    objectName: "unit-group-" + index
                                    width: previewRows.width
                                    height: root.sized(42, 28)
                                    Row {
                                        anchors.left: parent.left
                                        anchors.verticalCenter: parent.verticalCenter
                                        spacing: 10
                                        Text {
                                            width: Math.min(implicitWidth, previewRows.width - 360 - 120)
                                            text: root.controller.title
                                            textFormat: Text.PlainText
                                            elide: Text.ElideRight
                                            font: root.figures(18)
                                            color: PosColor.ink
                                        }
                                        Rectangle {
                                            visible: index > 0
                                            width: newTag.implicitWidth + 16
                                            height: 24
                                            radius: 12
                                            color: PosColor.greenFill
                                            border.color: PosColor.greenBorder
                                            Text {
                                                id: newTag
                                                anchors.centerIn: parent
                                                text: "NEW LINE"
                                                font: root.figures(12)
                                                color: PosColor.greenInk
                                            }
                                        }
                                    }
                                    Row {
                                        anchors.right: parent.right
                                        anchors.verticalCenter: parent.verticalCenter
                                        Text { width: 60; horizontalAlignment: Text.AlignRight; text: modelData.count; font: root.figures(18); color: PosColor.muted }
                                        Text { width: 160; horizontalAlignment: Text.AlignRight; text: modelData.price; font: root.figures(18); color: PosColor.muted }
                                        Text { width: 140; horizontalAlignment: Text.AlignRight; text: modelData.total; font: root.figures(18); color: PosColor.ink }
                                    }
                                }
                            }
                            Item {
                                width: parent.width
                                height: root.sized(46, 32)
                                Rectangle { width: parent.width; height: 1; color: PosColor.divider }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "Line total"
                                    font: root.figures(18)
                                    color: PosColor.ink
                                }
                                Text {
                                    objectName: "unit-price-total"
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: root.controller.totalText
                                    font: root.figures(22)
                                    color: PosColor.ink
                                }
                            }
                        }
                    }
                }

                // Footer.
                Item {
                    id: footer
                    width: parent.width
                    height: root.sized(80, 62)
                    Text {
                        objectName: "unit-price-words"
                        anchors.left: parent.left
                        anchors.leftMargin: 28
                        anchors.right: footerButtons.left
                        anchors.rightMargin: root.sized(24, 16)
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.controller.words
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        font: PosText.body.withSize(15).withWeight(root.controller.wordsWarn ? 600 : 400).font
                        color: root.controller.wordsWarn ? PosColor.bad : PosColor.muted
                    }
                    Row {
                        id: footerButtons
                        anchors.right: parent.right
                        anchors.rightMargin: 28
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        Plain {
                            objectName: "unit-price-cancel"
                            width: 140
                            height: root.sized(58, 48)
                            label: "Cancel"
                            action: () => root.controller.close()
                        }
                        PosButton {
                            objectName: "unit-price-save"
                            width: 270
                            height: root.sized(58, 48)
                            icon: "check"
                            label: "Save changes"
                            action: root.controller.canSave ? () => root.controller.save() : null
                        }
                    }
                }
            }
        }
    }
}
