// "Product check": one search box for a barcode, a PLU or words of a name,
// and under it the answer: the name search's rows or a note (search view),
// the ask for a code the shop lacks (online view), or the card of the
// product found (found view). It is drawn on its own design size whatever
// the till's scaling, as the other check dialogs are. A tap outside does not
// close it.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.ProductCheck

Item {
    id: root

    required property PriceCheckDialogController controller
    property QtObject shownCard: null
    readonly property string view: controller.view

    function open() { popup.open() }

    // The search box sits in the frame, or in our product's card, whose
    // barcode box it then is: one box, so its text, focus and keyboard carry
    // on from one view to the next. It goes home before a card it sits in goes.
    function loadCard() {
        if (root.controller.card === root.shownCard) return
        const hadFocus = searchBox.activeFocus
        const keyboardShown = searchTouch.touch && searchTouch.controller.shown
        searchBox.parent = searchSlot
        root.shownCard = root.controller.card
        if (root.shownCard)
            cardLoader.setSource("qrc:/qt/qml/" + root.controller.cardQml,
                                 { card: root.shownCard, check: root.controller })
        else
            cardLoader.source = ""
        const slot = cardLoader.item ? cardLoader.item.searchSlot : null
        if (slot) searchBox.parent = slot
        if (hadFocus && !searchBox.activeFocus) {
            searchBox.forceActiveFocus()
            if (keyboardShown) searchTouch.tap()
        }
    }

    anchors.fill: parent
    Component.onCompleted: loadCard()

    Connections {
        target: root.controller
        function onClosed() { popup.close() }
        function onChanged() { root.loadCard() }
        function onSearchTextChanged() {
            if (searchBox.text !== root.controller.searchText) searchBox.text = root.controller.searchText
        }
        function onSelectAllWanted() {
            searchBox.forceActiveFocus()
            searchBox.selectAll()
            // A tap into the box moves the caret once the tap ends: select again after it.
            Qt.callLater(() => searchBox.selectAll())
        }
        function onKeyboardHideWanted() {
            if (searchTouch.controller) searchTouch.controller.hide()
            Qt.inputMethod.hide()
        }
    }

    Popup {
        id: popup

        readonly property real keyboard: KeyboardInset.height
        onKeyboardChanged: root.controller.setKeyboardUp(keyboard > 0)

        modal: true
        closePolicy: Popup.NoAutoClose
        focus: true
        padding: 0
        x: 0
        y: 0
        width: root.width
        height: root.height
        background: Item {}
        onOpened: searchBox.forceActiveFocus()

        contentItem: DesignPixels {
            id: design
            designWidth: 916
            designHeight: 632

            // Typing: the on-screen keyboard is up and the search box has the focus.
            readonly property bool typing: keyboardHeight > 0 && searchBox.activeFocus && !searchBox.inCard

            // The search and online views share one frame.
            Rectangle {
                id: frameCard
                objectName: visible ? "price-check-dialog" : ""
                visible: root.view !== "found"
                Accessible.role: Accessible.Dialog
                Accessible.name: "Product check"
                width: root.view === "online" ? 880 : 560
                height: root.view === "online" ? (design.typing ? 405 : 616)
                        : Math.min(frame.implicitHeight + 48,
                                   design.typing ? design.designHeight - design.keyboardHeight - 16
                                                 : design.designHeight)
                x: Math.round((design.canvasWidth - width) / 2)
                y: design.typing ? 8 : Math.round((design.canvasHeight - height) / 2)
                radius: root.view === "online" ? 18 : 14
                color: PosColor.surface
                PosShadow {
                    anchors.fill: parent
                    z: -1
                    radius: parent.radius
                }

                Column {
                    id: frame
                    x: 24
                    y: 24
                    width: parent.width - 48
                    spacing: 16

                    Row {
                        spacing: 14
                        height: 52

                        BarcodeBadge {
                            visible: root.view === "search"
                            anchors.verticalCenter: parent.verticalCenter
                        }

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Product check"
                            textFormat: Text.PlainText
                            font: PosText.body.withSize(root.view === "online" ? 28 : 24).withWeight(700).font
                            color: PosColor.ink
                        }
                    }

                    Item {
                        id: searchSlot
                        visible: searchBox.parent === searchSlot && root.view !== "found"
                        width: parent.width
                        height: root.view === "online" ? 52 : 56

                        PosTextInput {
                            id: searchBox
                            objectName: "price-check-input"
                            anchors.fill: parent
                            readonly property bool inCard: parent !== searchSlot
                            hint: inCard && root.shownCard ? (root.shownCard.barcodeHint || "") : "Barcode or name"
                            font: inCard ? PosText.mono(PosColor.ink, 17, 500).font
                                         : PosText.body.withSize(root.view === "online" ? 22 : 20).font
                            inputMethodHints: Qt.ImhNoPredictiveText
                            onTextEdited: root.controller.type(text)
                            onAccepted: root.controller.submit()
                            // In a card the box only searches: a tap there keeps the card.
                            onReleased: inCard ? root.controller.tapInCard() : root.controller.backToTyping()
                            Accessible.name: "Search"

                            // In touch mode the till's own keyboard types into the box.
                            TouchField {
                                id: searchTouch
                                enterLabel: "Search"
                                onChanged: text => root.controller.type(text)
                                onSubmitted: root.controller.submit()
                            }
                        }
                    }

                    // Search view: a failure, the rows of a name search or a note.
                    Column {
                        id: results
                        visible: root.view === "search"
                        width: parent.width
                        spacing: 10

                        PosNote {
                            objectName: "price-check-error"
                            visible: root.controller.error !== ""
                            width: parent.width
                            failure: true
                            text: root.controller.error
                        }

                        ListView {
                            id: rows
                            objectName: "price-check-matches"
                            visible: count > 0
                            width: parent.width
                            height: Math.min(contentHeight, 380)
                            spacing: 8
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            model: root.controller.matches
                            ScrollBar.vertical: ScrollBar { policy: rows.contentHeight > rows.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

                            delegate: Rectangle {
                                required property var modelData
                                objectName: "price-check-match-" + modelData.id
                                width: rows.width - 12
                                height: 56
                                radius: 10
                                color: PosColor.surface
                                border.width: 1
                                border.color: PosColor.line

                                Text {
                                    anchors.left: parent.left
                                    anchors.leftMargin: 16
                                    anchors.right: price.left
                                    anchors.rightMargin: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: parent.modelData.name
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font: PosText.body.withSize(18).font
                                    color: PosColor.ink
                                }

                                Text {
                                    id: price
                                    anchors.right: parent.right
                                    anchors.rightMargin: 16
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: parent.modelData.price
                                    textFormat: Text.PlainText
                                    font: PosText.body.withSize(18).withWeight(700).font
                                    color: PosColor.ink
                                }

                                TapHandler { onTapped: root.controller.pick(parent.modelData.id) }
                            }
                        }

                        PosNote {
                            objectName: "price-check-note"
                            visible: root.controller.note !== ""
                            width: parent.width
                            text: root.controller.note
                        }

                        PosButton {
                            objectName: "dialog-close"
                            width: parent.width
                            height: 52
                            kind: "outline"
                            label: "Close"
                            action: () => root.controller.close()
                        }
                    }

                    // Online view: the ask about a code the shop lacks.
                    Rectangle {
                        objectName: "price-check-asked"
                        visible: root.view === "online"
                        width: parent.width
                        height: root.view === "online" ? frameCard.height - 48 - 52 - 52 - 60 - 3 * frame.spacing : 0
                        radius: 12
                        color: PosColor.surface
                        border.width: 2
                        border.color: PosColor.line

                        Text {
                            objectName: "price-check-asked-words"
                            anchors.centerIn: parent
                            width: parent.width - 48
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            text: root.controller.askedWords
                            textFormat: Text.PlainText
                            font: PosText.body.withSize(28).withWeight(600).font
                            color: PosColor.muted
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }

                    Item {
                        visible: root.view === "online"
                        width: parent.width
                        height: 60

                        PosButton {
                            objectName: "dialog-close"
                            anchors.left: parent.left
                            width: 162
                            height: 60
                            kind: "outline"
                            fontSize: 20
                            label: "Close"
                            action: () => root.controller.close()
                        }

                        PosButton {
                            objectName: "price-check-try-again"
                            visible: root.controller.canTryAgain
                            x: 162 + 12
                            width: 240
                            height: 60
                            kind: "info"
                            icon: "public"
                            fontSize: 20
                            label: "Try again"
                            action: () => root.controller.tryAgain()
                        }

                        PosButton {
                            objectName: "price-check-add-product"
                            visible: root.controller.canAddProduct
                            anchors.right: parent.right
                            width: 280
                            height: 60
                            kind: "success"
                            fontSize: 20
                            label: "Add product"
                            action: root.controller.adding ? null : () => root.controller.addProduct()
                        }
                    }
                }
            }

            // Found view: the card of the product found, above the keyboard.
            FormPlacement {
                objectName: root.view === "found" ? "price-check-dialog" : ""
                // Kept while the search box is in the card, until it is moved home.
                visible: root.view === "found" || searchBox.inCard
                keyboardHeight: design.keyboardHeight
                Accessible.role: Accessible.Dialog
                Accessible.name: "Product check"

                Loader {
                    id: cardLoader
                    objectName: root.controller.cardKey
                    // Shown while it holds a card, so that the search box in it
                    // keeps its focus until it is moved home.
                    visible: root.shownCard !== null && status === Loader.Ready
                    width: parent.width
                }
            }
        }
    }
}
