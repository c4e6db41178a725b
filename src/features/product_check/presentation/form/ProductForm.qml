// The product panel: header, the barcode, PLU, name, sold-by and stock boxes
// on the left, the department, category, price, VAT and ID check on the
// right, and under them the online bar and the owner's panel. While the
// department or category list is open only their boxes and the list show.
// Every word, row and rule comes from the controller; this file lays out.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.ProductCheck

Rectangle {
    id: form
    objectName: "product-form"

    required property ProductFormController controller
    // Shown under the form when no list is open: check results, online details.
    property Component panel: null
    // The owner puts its own box where the barcode box goes (`barcodeSlot`).
    property bool barcodeElsewhere: false
    readonly property Item barcodeSlot: barcodeHolder

    readonly property bool listOpen: controller.openList !== "none"
    readonly property real gap: 16
    readonly property real half: (body.width - 24) / 2

    function figures(size, weight) { return PosText.mono(PosColor.ink, size, weight).font }
    function boxOf(key) {
        switch (key) {
        case "pf-name": return nameBox
        case "pf-barcode": return barcodeBox
        case "pf-plu": return pluBox
        case "pf-stock": return stockBox
        case "pf-price": return priceBox
        case "pf-category-search": return searchBox
        }
        return null
    }

    implicitWidth: 960
    implicitHeight: body.implicitHeight + 2 * 20
    radius: 18
    color: PosColor.white

    // Focuses a box, selects its text and, in touch mode, opens its keyboard.
    function focusBox(key) {
        const box = form.boxOf(key)
        if (!box) return
        box.forceActiveFocus()
        box.selectAll()
        if (box.touch) box.touch.open()
    }

    Connections {
        target: form.controller
        function onFocusAsked(key) { Qt.callLater(() => form.focusBox(key)) }
        function onKeyboardAsked(key) {
            const box = form.boxOf(key)
            if (box && box.touch) box.touch.open()
        }
        function onFocusDropped(key) {
            const box = form.boxOf(key)
            if (box && box.activeFocus) form.forceActiveFocus()
        }
        function onPriceModeChanged() {
            Qt.callLater(() => priceBox.edited(priceBox.text))
        }
    }

    // A labelled text box of the form.
    component FormText: PosTextInput {
        id: input
        property string key
        property bool warn: false
        property bool applied: false
        property bool weighed: false
        property bool greyed: false
        property alias touch: pad
        property alias pad: pad
        // What the owner holds; the box always comes back to it after an edit,
        // so a refused or emptied change shows as the owner kept it.
        property string value
        // Each edit goes to the controller, which reports it to the owner.
        property var typed: text => text
        function edited(typedText) {
            input.typed(typedText)
            input.text = Qt.binding(() => input.value)
        }
        objectName: key
        text: value
        height: 52
        error: warn
        enabled: !greyed
        color: greyed ? PosColor.disabled : PosColor.ink
        font: form.figures(17, 500)
        onTextEdited: edited(text)
        background: Rectangle {
            radius: 10
            color: input.greyed ? PosColor.greyFill : input.warn ? PosColor.badWash
                 : input.weighed ? PosColor.amberFill : input.readOnly ? PosColor.surfaceSoft : PosColor.surface
            border.width: input.applied || input.activeFocus || input.warn ? 2 : 1
            border.color: input.warn ? PosColor.redBorder : input.applied ? PosColor.blueBorder
                        : input.weighed ? PosColor.amberBorder : input.activeFocus ? PosColor.ink : PosColor.line
        }
        TouchField {
            id: pad
            onChanged: text => input.edited(text)
        }
    }

    component Label: Text {
        property bool weighed: false
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: form.figures(12, 600)
        color: weighed ? PosColor.amberInk : PosColor.inkSoft
    }

    // A box that opens a list or a menu: one line of words and a chevron.
    component PickBox: Column {
        id: pick
        property string label
        property string key
        property var look: ({})
        property bool chevron: true
        property string second: ""
        property string extra: ""
        property var action: null
        readonly property alias area: frame
        spacing: 4
        Label { width: pick.width; text: pick.label }
        Rectangle {
            id: frame
            objectName: pick.key
            readonly property string text: pick.look.text || ""
            readonly property bool acts: typeof pick.action === "function"
            width: pick.width
            height: 52
            radius: 10
            color: pick.look.warn && !pick.look.open ? PosColor.badWash : PosColor.surface
            border.width: pick.look.open || pick.look.applied || (pick.look.warn && !pick.look.open) ? 2 : 1
            border.color: pick.look.open || pick.look.applied ? PosColor.blueBorder
                        : pick.look.warn ? PosColor.redBorder : PosColor.line
            Column {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.right: tail.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    objectName: pick.key + "-value"
                    width: parent.width
                    text: frame.text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: form.figures(pick.second !== "" ? 15 : 17, 600)
                    color: pick.look.placeholder ? PosColor.amberInk : PosColor.ink
                }
                Text {
                    objectName: pick.key + "-note"
                    visible: pick.second !== ""
                    width: parent.width
                    text: pick.second
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: form.figures(12, 400)
                    color: PosColor.inkSoft
                }
            }
            Row {
                id: tail
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Text {
                    visible: pick.extra !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    text: pick.extra
                    font: form.figures(13, 600)
                    color: PosColor.blueInk
                }
                PosIcon {
                    visible: pick.chevron
                    anchors.verticalCenter: parent.verticalCenter
                    name: pick.look.open ? "expand_less" : "expand_more"
                    size: 22
                    color: PosColor.inkSoft
                }
            }
            TapHandler { onTapped: if (frame.acts) pick.action() }
        }
    }

    // A row of a list or menu, current on a light blue ground.
    component ListRow: Rectangle {
        id: listRow
        property var entry: ({})
        property var action: null
        readonly property bool acts: typeof action === "function"
        objectName: entry.key || ""
        height: 52
        radius: 10
        color: entry.current ? PosColor.blueFill : PosColor.surface
        border.width: entry.current ? 2 : 1
        border.color: entry.current ? PosColor.blueBorder : PosColor.line
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.right: trailing.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: listRow.entry.label || ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: form.figures(15, 600)
            color: PosColor.ink
        }
        Text {
            id: trailing
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: listRow.entry.trailing || ""
            textFormat: Text.PlainText
            font: form.figures(12, 400)
            color: PosColor.inkSoft
        }
        TapHandler { onTapped: if (listRow.acts) listRow.action() }
    }

    Column {
        id: body
        x: 20
        y: 20
        width: form.width - 40
        spacing: 12

        // Header: title and chip, hint, the check key, Close and Save.
        Item {
            width: body.width
            height: 56
            Column {
                id: titles
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Row {
                    spacing: 10
                    Text {
                        objectName: "pf-title"
                        anchors.verticalCenter: parent.verticalCenter
                        text: form.controller.title
                        textFormat: Text.PlainText
                        font: form.figures(22, 700)
                        color: PosColor.ink
                    }
                    PosStatusChip {
                        objectName: form.controller.notInTill ? "" : "pf-chip"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !form.controller.notInTill && text !== ""
                        text: form.controller.chip
                        tone: form.controller.chipTone
                    }
                }
                Row {
                    visible: form.controller.notInTill
                    spacing: 8
                    Text {
                        objectName: "pf-not-in-till"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Product not in till"
                        font: form.figures(12, 500)
                        color: PosColor.inkSoft
                    }
                    PosStatusChip {
                        objectName: form.controller.notInTill ? "pf-chip" : ""
                        anchors.verticalCenter: parent.verticalCenter
                        visible: form.controller.notInTill && text !== ""
                        text: form.controller.chip
                        tone: form.controller.chipTone
                    }
                }
            }
            Row {
                id: keys
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                Text {
                    objectName: "pf-hint"
                    visible: text !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, Math.max(0, body.width - titles.width - 520))
                    text: form.controller.hint
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignRight
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 10
                    font: form.figures(14, 600)
                    color: PosColor.warn
                }
                Loader {
                    anchors.verticalCenter: parent.verticalCenter
                    active: form.controller.check !== null
                    sourceComponent: CheckButton { model: form.controller.check }
                }
                PosButton {
                    objectName: "pf-close"
                    anchors.verticalCenter: parent.verticalCenter
                    kind: "danger"
                    height: 48
                    padding: 14
                    fontSize: 16
                    label: "Close"
                    action: form.controller.canClose ? () => form.controller.pressClose() : null
                }
                PosButton {
                    objectName: "pf-save"
                    anchors.verticalCenter: parent.verticalCenter
                    kind: "success"
                    height: 48
                    padding: 14
                    fontSize: 16
                    label: form.controller.saveLabel
                    action: form.controller.canSave ? () => form.controller.pressSave() : null
                }
            }
        }

        Text {
            objectName: "pf-error"
            visible: text !== ""
            width: body.width
            text: form.controller.error
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font: form.figures(13, 600)
            color: PosColor.redInk
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }

        Row {
            width: body.width
            spacing: 24

            // Left: barcode and PLU, name, sold by and stock count.
            Column {
                visible: !form.listOpen
                width: form.half
                spacing: 10

                Row {
                    spacing: 10
                    Column {
                        spacing: 4
                        Label { text: "Barcode" }
                        Item {
                            id: barcodeHolder
                            visible: form.barcodeElsewhere
                            width: barcodeBox.width
                            height: 52
                        }
                        FormText {
                            id: barcodeBox
                            key: "pf-barcode"
                            visible: !form.barcodeElsewhere
                            width: form.half - 10 - 110 - 8 - 72
                            value: form.controller.barcode
                            hint: form.controller.barcodeHint
                            readOnly: form.controller.barcodeReadOnly
                            greyed: form.controller.barcodeReadOnly
                            inputMethodHints: Qt.ImhDigitsOnly
                            typed: text => form.controller.typeBarcode(text)
                            onAccepted: form.controller.submitBarcode()
                            onActiveFocusChanged: if (activeFocus) selectAll()
                            pad.numeric: true
                            pad.guarded: readOnly
                            pad.tall: PosActionPadLogic.padKey(form.controller.barcodeKey.label,
                                                               form.controller.barcodeKey.tone, true, true)
                            pad.tallAction: () => form.controller.barcodePadKey()
                        }
                    }
                    Column {
                        spacing: 4
                        Row {
                            spacing: 4
                            Label { text: "PLU" }
                            PosIcon {
                                objectName: "pf-plu-warning"
                                visible: form.controller.pluWarning !== ""
                                readonly property string text: form.controller.pluWarning
                                name: "warning"
                                size: 14
                                color: PosColor.redInk
                                TapHandler { onTapped: pluTip.show(form.controller.pluWarning, 6000) }
                                PosToolTip { id: pluTip }
                            }
                        }
                        FormText {
                            id: pluBox
                            key: "pf-plu"
                            width: 110
                            value: form.controller.plu
                            readOnly: form.controller.pluReadOnly
                            greyed: form.controller.pluReadOnly
                            warn: form.controller.pluWarning !== ""
                            inputMethodHints: Qt.ImhDigitsOnly
                            typed: text => form.controller.typePlu(text)
                            onActiveFocusChanged: if (activeFocus) selectAll()
                            pad.numeric: true
                            pad.guarded: readOnly
                            // A guarded box opens its keyboard once the owner allows the change.
                            pad.opensOnTap: false
                            TapHandler { onTapped: form.controller.tapBox("pf-plu") }
                            pad.tall: PosActionPadLogic.padKey("Next", "next", true, true)
                            pad.tallAction: () => form.controller.nextToPrice()
                        }
                    }
                    Column {
                        spacing: 4
                        Label { text: " " }
                        PosButton {
                            objectName: "pf-plu-edit"
                            kind: "outline"
                            width: 72
                            height: 52
                            padding: 8
                            label: "Edit"
                            action: form.controller.canEditPlu ? () => form.controller.editPlu() : null
                        }
                    }
                }

                Column {
                    spacing: 4
                    Label { text: "Name" }
                    FormText {
                        id: nameBox
                        key: "pf-name"
                        width: form.half
                        value: form.controller.name
                        hint: form.controller.nameHint
                        readOnly: form.controller.nameReadOnly
                        warn: form.controller.nameWarn
                        applied: form.controller.nameApplied
                        maximumLength: 200
                        typed: text => form.controller.typeName(text)
                        pad.capitalise: true
                        pad.guarded: readOnly
                        // A guarded box opens its keyboard once the owner allows the change.
                        pad.opensOnTap: !form.controller.nameGuarded
                        TapHandler { onTapped: form.controller.tapBox("pf-name") }
                    }
                }

                Row {
                    spacing: 10
                    PickBox {
                        id: soldBox
                        width: form.half - 10 - 170
                        label: "Sold by"
                        key: "pf-sold"
                        look: form.controller.soldBox
                        chevron: form.controller.soldBox.chevron
                        action: form.controller.soldBox.chevron ? () => form.controller.tapSoldBy() : null
                    }
                    Column {
                        spacing: 4
                        Label { text: "Stock count" }
                        FormText {
                            id: stockBox
                            key: "pf-stock"
                            width: 170
                            value: form.controller.stock
                            hint: "0"
                            readOnly: form.controller.stockReadOnly
                            inputMethodHints: form.controller.stockDecimals ? Qt.ImhFormattedNumbersOnly
                                                                            : Qt.ImhDigitsOnly
                            typed: text => form.controller.typeStock(text)
                            onActiveFocusChanged: if (activeFocus) selectAll()
                            suffix: Component {
                                Text {
                                    objectName: "pf-stock-unit"
                                    text: form.controller.stockSuffix
                                    font: form.figures(13, 500)
                                    color: PosColor.inkSoft
                                }
                            }
                            pad.numeric: true
                            pad.guarded: readOnly
                            // A guarded box opens its keyboard once the owner allows the change.
                            pad.opensOnTap: false
                            pad.leftKey: form.controller.stockDecimals ? "." : ""
                            pad.tall: PosActionPadLogic.padKey("Next", "next", true, true)
                            pad.tallAction: () => form.controller.nextToPrice()
                            TapHandler { onTapped: form.controller.tapBox("pf-stock") }
                        }
                    }
                }
            }

            // Right: department and category, price and VAT, notes, ID check.
            Column {
                width: form.listOpen ? body.width : form.half
                spacing: 10

                Row {
                    spacing: 10
                    readonly property real boxWidth: form.controller.showDepartment ? (parent.width - 10) / 2
                                                                                   : parent.width
                    PickBox {
                        visible: form.controller.showDepartment
                        width: parent.boxWidth
                        label: "Department"
                        key: "pf-department"
                        look: form.controller.departmentBox
                        action: () => form.controller.toggleList("department")
                    }
                    PickBox {
                        width: parent.boxWidth
                        label: "Category"
                        key: "pf-category"
                        look: form.controller.categoryBox
                        action: () => form.controller.toggleList("category")
                    }
                }

                Row {
                    visible: !form.listOpen
                    spacing: 10
                    Column {
                        spacing: 4
                        Label { text: form.controller.priceLabel; weighed: form.controller.priceWeighed }
                        FormText {
                            id: priceBox
                            key: "pf-price"
                            width: form.half - 10 - 150
                            value: form.controller.price
                            hint: form.controller.priceHint
                            readOnly: form.controller.priceReadOnly
                            warn: form.controller.priceWarn
                            weighed: form.controller.priceWeighed
                            leftPadding: 12 + (prefix.visible ? prefix.implicitWidth + 4 : 0)
                            font: form.figures(22, 700)
                            inputMethodHints: Qt.ImhDigitsOnly
                            typed: text => form.controller.typePrice(text)
                            onActiveFocusChanged: if (activeFocus) selectAll()
                            onAccepted: form.controller.pressSave()
                            suffix: Component {
                                Text {
                                    text: form.controller.priceSuffix
                                    font: form.figures(13, 500)
                                    color: PosColor.inkSoft
                                }
                            }
                            Text {
                                id: prefix
                                visible: text !== ""
                                x: 12
                                anchors.verticalCenter: parent.verticalCenter
                                text: form.controller.pricePrefix
                                font: form.figures(22, 700)
                                color: PosColor.inkSoft
                            }
                            pad.numeric: true
                            pad.guarded: readOnly
                            // A guarded box opens its keyboard once the owner allows the change.
                            pad.opensOnTap: false
                            pad.leftKey: "00"
                            pad.tall: PosActionPadLogic.padKey("Save", "save", form.controller.canSave, true)
                            pad.tallAction: () => form.controller.pressSave()
                            TapHandler { onTapped: form.controller.tapBox("pf-price") }
                        }
                    }
                    PickBox {
                        id: vatBox
                        width: 150
                        label: "VAT"
                        key: "pf-vat"
                        look: form.controller.vatBox
                        action: () => form.controller.tapVat()
                    }
                }

                Text {
                    objectName: "pf-pack-note"
                    visible: !form.listOpen && text !== ""
                    width: parent.width
                    text: form.controller.packNote
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: form.figures(12, 500)
                    color: PosColor.amberInk
                }
                Text {
                    objectName: "pf-price-note"
                    visible: !form.listOpen && text !== ""
                    width: parent.width
                    text: form.controller.priceNote
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: form.figures(12, 500)
                    color: PosColor.inkSoft
                }

                PickBox {
                    visible: !form.listOpen
                    width: parent.width
                    label: "ID check"
                    key: "pf-id"
                    look: form.controller.idBox
                    second: form.controller.idBox.second
                    extra: "Change"
                    chevron: false
                    action: () => form.controller.tapIdCheck()
                }

                Column {
                    visible: !form.listOpen && form.controller.idPanelOpen
                    width: parent.width
                    spacing: 8
                    Label { text: "ID check override, this product only" }
                    Flow {
                        width: parent.width
                        spacing: 8
                        Repeater {
                            model: form.controller.ageChips
                            PosChoiceChip {
                                required property var modelData
                                objectName: modelData.key
                                height: 44
                                label: modelData.label
                                selected: modelData.current
                                action: () => form.controller.pickAge(modelData.id)
                            }
                        }
                    }
                }
            }
        }

        // The department list: all departments, then each with its categories.
        Rectangle {
            objectName: "pf-department-list"
            visible: form.controller.openList === "department"
            width: body.width
            height: form.controller.listHeight
            radius: 12
            border.width: 2
            border.color: PosColor.blueBorder
            Flickable {
                anchors.fill: parent
                anchors.margins: 10
                clip: true
                contentHeight: departmentGrid.height
                Grid {
                    id: departmentGrid
                    columns: 2
                    spacing: 8
                    readonly property real cell: (parent.width - 8) / 2
                    Repeater {
                        model: form.controller.openList === "department" ? form.controller.departmentRows : []
                        ListRow {
                            required property var modelData
                            width: departmentGrid.cell
                            height: Math.min(52, departmentGrid.cell / 7.2)
                            entry: modelData
                            action: () => form.controller.pickDepartment(modelData.id)
                        }
                    }
                }
            }
        }

        // The category list: the search, what it shows, then the categories.
        Rectangle {
            objectName: "pf-category-list"
            visible: form.controller.openList === "category"
            width: body.width
            height: form.controller.listHeight
            radius: 12
            border.width: 2
            border.color: PosColor.blueBorder
            Column {
                anchors.fill: parent
                anchors.margins: 10
                spacing: 8
                PosTextInput {
                    id: searchBox
                    objectName: "pf-category-search"
                    width: parent.width
                    height: 44
                    hint: "Search categories"
                    text: form.controller.categorySearch
                    onTextEdited: form.controller.searchCategories(text)
                    property alias touch: searchPad
                    TouchField { id: searchPad; capitalise: false }
                }
                Row {
                    width: parent.width
                    spacing: 10
                    Text {
                        objectName: "pf-category-strip"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - (showAll.visible ? showAll.width + 10 : 0)
                        text: form.controller.categoryStrip
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: form.figures(12, 500)
                        color: PosColor.inkSoft
                    }
                    PosButton {
                        id: showAll
                        objectName: "pf-category-show-all"
                        visible: form.controller.categoryFiltered
                        kind: "outline"
                        height: 32
                        padding: 10
                        fontSize: 13
                        label: "Show all"
                        action: () => form.controller.showAllCategories()
                    }
                }
                Flickable {
                    width: parent.width
                    height: parent.height - searchBox.height - 32 - 16
                    clip: true
                    contentHeight: groups.height
                    Text {
                        visible: form.controller.categoryGroups.length === 0
                        text: "No category found. Check the spelling."
                        font: form.figures(14, 500)
                        color: PosColor.inkSoft
                    }
                    Column {
                        id: groups
                        width: parent.width
                        spacing: 8
                        Repeater {
                            model: form.controller.openList === "category" ? form.controller.categoryGroups : []
                            Column {
                                id: group
                                required property var modelData
                                width: groups.width
                                spacing: 6
                                Text {
                                    visible: group.modelData.heading !== ""
                                    text: group.modelData.heading
                                    textFormat: Text.PlainText
                                    font: form.figures(12, 700)
                                    color: PosColor.inkSoft
                                }
                                Grid {
                                    id: grid
                                    columns: 3
                                    spacing: 8
                                    readonly property real cell: (group.width - 16) / 3
                                    Repeater {
                                        model: group.modelData.rows
                                        ListRow {
                                            required property var modelData
                                            width: grid.cell
                                            entry: modelData
                                            action: () => form.controller.pickCategory(modelData.id)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        // The online price bar, or the no-price bar.
        Rectangle {
            objectName: form.controller.online.noPrice ? "pf-no-price" : "pf-online"
            visible: !form.listOpen && form.controller.online.shown
            width: body.width
            height: 60
            radius: 12
            color: PosColor.blueFill
            border.color: PosColor.blueBorder
            PosIcon {
                id: globe
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                name: "public"
                size: 24
                color: PosColor.blueInk
            }
            Column {
                anchors.left: globe.right
                anchors.leftMargin: 10
                anchors.right: onlineButton.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    objectName: "pf-online-line1"
                    visible: !form.controller.online.noPrice
                    width: parent.width
                    text: form.controller.online.line1 || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: form.figures(12, 500)
                    color: PosColor.inkSoft
                }
                Text {
                    objectName: "pf-online-line2"
                    width: parent.width
                    text: form.controller.online.line2 || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: form.figures(form.controller.online.big ? 20 : 15, 700)
                    color: PosColor.ink
                }
            }
            PosButton {
                id: onlineButton
                objectName: "pf-online-button"
                visible: !form.controller.online.noPrice
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                kind: "info"
                height: 44
                padding: 14
                label: form.controller.online.button || ""
                action: form.controller.online.acts ? () => form.controller.pressOnline() : null
            }
        }

        Loader {
            visible: !form.listOpen && item !== null
            width: body.width
            sourceComponent: form.panel
        }
    }

    // The VAT and sold-by menus, drawn over the form under their boxes.
    Rectangle {
        id: menu
        readonly property string open: form.controller.openMenu
        readonly property Item anchorBox: open === "vat" ? vatBox.area : open === "sold" ? soldBox.area : null
        readonly property var rows: open === "vat" ? form.controller.vatRows
                                  : open === "sold" ? form.controller.soldRows : []
        visible: anchorBox !== null
        z: 10
        x: anchorBox ? anchorBox.mapToItem(form, 0, 0).x : 0
        // Under its box, or above it where the form ends too soon below.
        readonly property real boxY: anchorBox ? anchorBox.mapToItem(form, 0, 0).y : 0
        readonly property bool below: anchorBox ? boxY + anchorBox.height + 4 + height <= form.height : true
        y: anchorBox ? (below ? boxY + anchorBox.height + 4 : boxY - height - 4) : 0
        width: anchorBox ? anchorBox.width : 0
        height: menuRows.height + 8
        radius: 10
        border.color: PosColor.blueBorder
        Column {
            id: menuRows
            x: 4
            y: 4
            width: parent.width - 8
            Repeater {
                model: menu.rows
                ListRow {
                    required property var modelData
                    width: menuRows.width
                    entry: modelData
                    action: () => menu.open === "vat" ? form.controller.pickVat(modelData.id)
                                                      : form.controller.pickSoldBy(modelData.id === "weight")
                }
            }
        }
    }
}
