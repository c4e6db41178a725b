// The refund window, filling the screen: choosing the sale by its receipt
// number, the sale's lines with how many come back, or the products brought
// back without a receipt; then how the money goes back and the refund button.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vantrel
import Vantrel.SaleOps

Item {
    id: root

    required property RefundController controller
    function open() { sheet.open() }
    // The search box the keys being read were typed into.
    function keyField() { return root.controller.keyBox === RefundStates.Product ? productField : searchField }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { sheet.close() }
        function onProductFieldCleared() {
            productField.text = ""
            productField.forceActiveFocus()
        }
        function onTypedInto(box, text) {
            const field = root.keyField()
            field.insert(field.cursorPosition, text)
            root.controller.keyBoxEdited(field.text)
        }
        function onScannedInto(box, code) {
            const field = root.keyField()
            field.text = code
            field.cursorPosition = code.length
        }
    }

    Component {
        id: searchIcon
        PosIcon {
            name: "search"
            size: 26
            color: PosColor.muted
        }
    }

    Popup {
        id: sheet
        objectName: "refund-dialog"
        parent: T.Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 1440
        height: parent ? parent.height : 900
        modal: true
        padding: 0
        closePolicy: Popup.NoAutoClose
        onClosed: root.controller.dismiss()

        background: Rectangle { color: PosColor.canvas }

        contentItem: TrainingFrame {
            Item {
                anchors.fill: parent
                Column {
                    id: head
                    x: 48
                    y: 32
                    width: parent.width - 96
                    spacing: 10

                    Item {
                        width: head.width
                        height: 56

                        Text {
                            objectName: "refund-title"
                            anchors.left: parent.left
                            anchors.right: noReceiptButton.left
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.controller.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: PosText.body.withSize(32).withWeight(700).font
                            color: PosColor.ink
                        }
                        PosButton {
                            id: noReceiptButton
                            objectName: "refund-no-receipt"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            visible: root.controller.noReceiptKeyShown
                            width: visible ? implicitWidth : 0
                            height: 56
                            kind: "outline"
                            icon: "receipt_long"
                            label: "Without a receipt"
                            action: root.controller.busy ? null : () => root.controller.withoutReceipt()
                        }
                    }

                    Text {
                        objectName: "refund-approved-by"
                        visible: text !== ""
                        width: head.width
                        text: root.controller.approvedBy
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: PosText.body.withSize(16).font
                        color: PosColor.inkSoft
                    }

                    PosNote {
                        objectName: "refund-error"
                        visible: root.controller.error !== ""
                        width: head.width
                        failure: true
                        text: root.controller.error
                    }
                }

                // --- The body ---
                Item {
                    id: body
                    x: 48
                    anchors.top: head.bottom
                    anchors.topMargin: 16
                    anchors.bottom: finish.top
                    anchors.bottomMargin: 12
                    width: parent.width - 96

                    // Choosing a sale.
                    Column {
                        anchors.fill: parent
                        visible: root.controller.face === RefundStates.Choose
                        spacing: 14

                        PosTextInput {
                            id: searchField
                            objectName: "refund-search"
                            width: Math.min(parent.width, 720)
                            height: 60
                            font: PosText.body.withSize(22).font
                            hint: "Receipt number"
                            suffix: searchIcon
                            focus: parent.visible
                            Component.onCompleted: if (parent.visible) forceActiveFocus()
                            onTextEdited: root.controller.setQuery(text)
                            onAccepted: root.controller.submitSearch(text)
                            // Keys go through the scan reader, which tells a scanner from typing.
                            Keys.onPressed: function (event) {
                                if (event.isAutoRepeat) return
                                const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                                event.accepted = root.controller.keyDown("receipt", event.text, enter)
                            }
                        }

                        BusyIndicator {
                            visible: root.controller.searchState === RefundStates.Running
                            running: visible
                        }

                        PosNote {
                            objectName: "refund-search-error"
                            visible: root.controller.searchState === RefundStates.Failed
                            width: parent.width
                            failure: true
                            text: root.controller.searchError
                        }

                        PosEmptyState {
                            objectName: "refund-no-sales"
                            visible: root.controller.searchState === RefundStates.Empty
                            width: parent.width
                            icon: "search_off"
                            title: "No sales found"
                            message: "Check the number. Older sales are in the back office."
                        }

                        ListView {
                            id: saleList
                            visible: root.controller.searchState === RefundStates.List
                            width: parent.width
                            height: parent.height - searchField.height - 14
                            clip: true
                            spacing: 10
                            boundsBehavior: Flickable.StopAtBounds
                            model: root.controller.saleRows
                            footer: Item {
                                width: saleList.width
                                height: root.controller.showMore ? 64 : 0
                                PosButton {
                                    objectName: "refund-show-more"
                                    visible: root.controller.showMore
                                    anchors.centerIn: parent
                                    height: 52
                                    kind: "outline"
                                    label: "Show more"
                                    action: () => root.controller.more()
                                }
                            }

                            delegate: PosCard {
                                required property var modelData
                                objectName: modelData.key
                                width: saleList.width
                                height: 80
                                opacity: modelData.enabled ? 1 : 0.5
                                action: modelData.enabled ? () => root.controller.pick(modelData.id) : null

                                Text {
                                    id: numberText
                                    anchors.left: parent.left
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 220
                                    text: modelData.number
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font: PosText.mono(PosColor.ink, 26, 700).font
                                    color: PosColor.ink
                                }
                                Text {
                                    anchors.left: numberText.right
                                    anchors.leftMargin: 16
                                    anchors.right: tagPill.left
                                    anchors.rightMargin: 16
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: modelData.caption
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font: PosText.body.withSize(17).font
                                    color: PosColor.inkSoft
                                }
                                Rectangle {
                                    id: tagPill
                                    anchors.right: saleTotal.left
                                    anchors.rightMargin: 16
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: modelData.tag !== ""
                                    width: visible ? tagText.implicitWidth + 24 : 0
                                    height: 32
                                    radius: 16
                                    color: PosColor.sunken
                                    Text {
                                        id: tagText
                                        objectName: modelData.tagKey
                                        anchors.centerIn: parent
                                        text: modelData.tag
                                        textFormat: Text.PlainText
                                        font: PosText.body.withSize(14).withWeight(600).font
                                        color: PosColor.inkSoft
                                    }
                                }
                                Text {
                                    id: saleTotal
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: modelData.total
                                    textFormat: Text.PlainText
                                    font: PosText.mono(PosColor.ink, 22, 700).font
                                    color: PosColor.ink
                                }
                            }
                        }
                    }

                    // The sale's lines, or the products without a receipt.
                    Column {
                        anchors.fill: parent
                        visible: root.controller.face !== RefundStates.Choose
                        spacing: 12

                        Item {
                            visible: root.controller.face === RefundStates.Sale
                            width: parent.width
                            height: 36
                            Text {
                                anchors.left: parent.left
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Receipt total"
                                textFormat: Text.PlainText
                                font: PosText.body.withSize(18).font
                                color: PosColor.inkSoft
                            }
                            Text {
                                objectName: "refund-receipt-total"
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                text: root.controller.receiptTotal
                                textFormat: Text.PlainText
                                font: PosText.mono(PosColor.ink, 20, 700).font
                                color: PosColor.ink
                            }
                        }

                        PosField {
                            visible: root.controller.face === RefundStates.NoReceipt
                            width: Math.min(parent.width, 720)
                            label: "Search"

                            PosTextInput {
                                id: productField
                                objectName: "refund-product-search"
                                width: parent.width
                                height: 60
                                font: PosText.body.withSize(24).font
                                hint: "Barcode, PLU or name"
                                suffix: searchIcon
                                onTextEdited: root.controller.productChanged(text)
                                onAccepted: root.controller.submitProduct(text)
                                Keys.onPressed: function (event) {
                                    if (event.isAutoRepeat) return
                                    const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                                    event.accepted = root.controller.keyDown("product", event.text, enter)
                                }
                                onVisibleChanged: if (visible) forceActiveFocus()
                            }
                        }

                        ListView {
                            id: productList
                            visible: root.controller.productListShown
                            width: parent.width
                            height: parent.height - 110
                            clip: true
                            spacing: 8
                            boundsBehavior: Flickable.StopAtBounds
                            model: root.controller.productRows

                            PosEmptyState {
                                visible: productList.count === 0
                                width: productList.width
                                icon: "search_off"
                                title: "No products match."
                                message: ""
                            }

                            delegate: PosCard {
                                required property var modelData
                                objectName: modelData.key
                                width: productList.width
                                height: 72
                                action: root.controller.busy ? null : () => root.controller.addProduct(modelData.id)

                                Column {
                                    anchors.left: parent.left
                                    anchors.right: priceText.left
                                    anchors.rightMargin: 16
                                    anchors.verticalCenter: parent.verticalCenter
                                    Text {
                                        width: parent.width
                                        text: modelData.name
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        font: PosText.body.withSize(18).withWeight(600).font
                                        color: PosColor.ink
                                    }
                                    Text {
                                        width: parent.width
                                        text: modelData.barcode
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        font: PosText.body.withSize(14).font
                                        color: PosColor.inkSoft
                                    }
                                }
                                Text {
                                    id: priceText
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: modelData.price
                                    textFormat: Text.PlainText
                                    font: PosText.mono(PosColor.ink, 20, 700).font
                                    color: PosColor.ink
                                }
                            }
                        }

                        PosEmptyState {
                            objectName: "refund-nothing-yet"
                            visible: root.controller.nothingYet
                            width: parent.width
                            icon: "qr_code_scanner"
                            title: "Nothing yet"
                            message: "Scan or search for what is coming back."
                        }

                        // The boxes are made anew at every change of the refund,
                        // so they stand in a plain column: the list stays where
                        // staff scrolled it when a reason is picked, and the box
                        // just stepped is brought whole into view, its reasons
                        // with it.
                        Flickable {
                            id: boxList
                            objectName: "refund-lines"
                            // The line last stepped, shown whole once its box is made again.
                            property string stepped: ""
                            function reveal(box) {
                                boxList.stepped = ""
                                if (!box) return
                                boxColumn.forceLayout()
                                ScrollIntoView.reveal(box)
                            }
                            visible: !root.controller.productListShown
                            width: parent.width
                            height: parent.height - (root.controller.face === RefundStates.Sale ? 48 : 110)
                            clip: true
                            contentHeight: boxColumn.height
                            boundsBehavior: Flickable.StopAtBounds

                            Column {
                                id: boxColumn
                                width: boxList.width
                                spacing: 10

                                Repeater {
                                    model: root.controller.boxes
                                    delegate: RefundBox {
                                        id: lineBox
                                        width: boxColumn.width
                                        controller: root.controller
                                        onStepped: boxList.stepped = modelData.lineKey
                                        Component.onCompleted: {
                                            if (modelData.lineKey === boxList.stepped) Qt.callLater(boxList.reveal, lineBox)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                // --- How the money goes back, and the buttons ---
                Column {
                    id: finish
                    x: 48
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 32 + KeyboardInset.height
                    width: parent.width - 96
                    spacing: 10

                    PosNote {
                        objectName: "refund-blocked"
                        visible: root.controller.blocked
                        width: parent.width
                        failure: true
                        text: root.controller.blockedText
                    }

                    Repeater {
                        model: root.controller.finishRows
                        Rectangle {
                            required property var modelData
                            width: finish.width
                            height: modelData.large ? 64 : 48
                            radius: 12
                            color: PosColor.surface
                            border.color: PosColor.line

                            Text {
                                anchors.left: parent.left
                                anchors.leftMargin: 18
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.label
                                textFormat: Text.PlainText
                                font: PosText.body.withSize(modelData.large ? 22 : 18).withWeight(600).font
                                color: PosColor.ink
                            }
                            Row {
                                anchors.right: parent.right
                                anchors.rightMargin: 18
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 0
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: modelData.note
                                    textFormat: Text.PlainText
                                    font: PosText.body.withSize(15).font
                                    color: PosColor.inkSoft
                                }
                                Text {
                                    objectName: modelData.key
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: modelData.amount
                                    textFormat: Text.PlainText
                                    font: PosText.mono(PosColor.ink, modelData.large ? 28 : 20, 700).font
                                    color: PosColor.ink
                                }
                            }
                        }
                    }

                    Row {
                        width: parent.width
                        spacing: 16
                        layoutDirection: Qt.RightToLeft

                        PosButton {
                            id: confirmButton
                            objectName: "confirm-refund"
                            visible: root.controller.face !== RefundStates.Choose
                            height: 72
                            width: 300
                            kind: "primary"
                            label: root.controller.confirmLabel
                            action: root.controller.canConfirm ? () => root.controller.confirm() : null
                        }
                        PosButton {
                            id: closeButton
                            objectName: "refund-close"
                            visible: root.controller.closable || root.controller.busy
                            height: 72
                            width: 150
                            kind: "danger"
                            label: "Close"
                            action: root.controller.closable ? () => root.controller.dismiss() : null
                        }
                        // What the greyed refund key still waits for.
                        Text {
                            objectName: "refund-confirm-hint"
                            visible: text !== ""
                            width: finish.width - closeButton.width - (confirmButton.visible ? confirmButton.width : 0) - 32
                            height: 72
                            text: root.controller.confirmHint
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignRight
                            verticalAlignment: Text.AlignVCenter
                            wrapMode: Text.WordWrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font: PosText.body.withSize(18).withWeight(600).font
                            color: PosColor.inkSoft
                        }
                    }
                }
            }
        }
    }

    // "How many come back?"
    Popup {
        objectName: "refund-count"
        parent: T.Overlay.overlay
        visible: root.controller.countOpen
        modal: true
        width: 400
        x: (parent ? parent.width - width : 0) / 2
        y: (parent ? parent.height - height : 0) / 2
        padding: 24
        closePolicy: Popup.CloseOnPressOutside
        onClosed: if (root.controller.countOpen) root.controller.countClose()
        background: Rectangle { color: PosColor.surface; radius: PosTheme.dialogRadius }

        contentItem: Column {
            spacing: 14

            Text {
                text: "How many come back?"
                textFormat: Text.PlainText
                font: PosText.body.withSize(24).withWeight(700).font
                color: PosColor.ink
            }
            Text {
                width: 352
                text: root.controller.countName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: PosText.body.withSize(16).font
                color: PosColor.inkSoft
            }
            Rectangle {
                width: 352
                height: 64
                radius: 12
                color: PosColor.sunken
                border.width: 2
                border.color: root.controller.countOver ? PosColor.warn : PosColor.line
                Text {
                    objectName: "refund-count-value"
                    anchors.centerIn: parent
                    text: root.controller.countShown
                    textFormat: Text.PlainText
                    font: PosText.mono(PosColor.ink, 32, 700).font
                    color: PosColor.ink
                }
            }
            PosKeypad {
                objectName: "refund-count-keypad"
                width: 352
                keyHeight: 60
                keyAction: key => root.controller.countKey(key)
                backspaceAction: () => root.controller.countKey("del")
                clearAction: () => root.controller.countKey("C")
            }
            Row {
                spacing: 12
                PosButton {
                    objectName: "refund-count-close"
                    width: 170
                    height: 64
                    kind: "danger"
                    label: "Close"
                    action: () => root.controller.countClose()
                }
                PosButton {
                    objectName: "refund-count-ok"
                    width: 170
                    height: 64
                    kind: "primary"
                    label: "Done"
                    action: () => root.controller.countDone()
                }
            }
        }
    }

    // "Older than your refund limit"
    Popup {
        objectName: "refund-limit"
        parent: T.Overlay.overlay
        visible: root.controller.limitMessage !== ""
        modal: true
        width: 560
        x: (parent ? parent.width - width : 0) / 2
        y: (parent ? parent.height - height : 0) / 2
        padding: 24
        closePolicy: Popup.NoAutoClose
        background: Rectangle { color: PosColor.surface; radius: PosTheme.dialogRadius }

        contentItem: Column {
            spacing: 16
            Text {
                text: "Older than your refund limit"
                textFormat: Text.PlainText
                font: PosText.body.withSize(24).withWeight(700).font
                color: PosColor.ink
            }
            Text {
                objectName: "refund-limit-message"
                width: 512
                text: root.controller.limitMessage
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: PosText.body.withSize(18).font
                color: PosColor.ink
            }
            Text {
                width: 512
                text: "Do you still want to allow this refund?"
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: PosText.body.withSize(18).font
                color: PosColor.inkSoft
            }
            Row {
                spacing: 12
                PosButton {
                    objectName: "refund-limit-no"
                    width: 244
                    height: 64
                    kind: "outline"
                    label: "No"
                    action: () => root.controller.answerLimit(false)
                }
                PosButton {
                    objectName: "refund-limit-yes"
                    width: 244
                    height: 64
                    kind: "primary"
                    label: "Yes"
                    action: () => root.controller.answerLimit(true)
                }
            }
        }
    }
}
