// The product check of a barcode the shop lacks, drawn on its own design
// size whatever the till's scaling: while no code is being checked, a card
// with the name and barcode boxes and the message line; then the "Add
// product" form, filled with what was found, placed above the on-screen
// keyboard, with the checks' results or the online details under it.
// A tap outside does not close it, and nothing closes it while it saves.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vantrel
import Vantrel.ProductCheck

Item {
    id: root

    required property ProductCheckDialogState controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    Popup {
        id: frame
        objectName: "product-check-frame"

        // Every dialog on screen counts as open for the idle sign-out.
        property bool _counted: false
        onVisibleChanged: {
            if (visible === _counted) return
            _counted = visible
            if (visible) DialogWatch.dialogShown()
            else DialogWatch.dialogHidden()
        }
        Component.onDestruction: if (_counted) DialogWatch.dialogHidden()

        readonly property real keyboard: KeyboardInset.height
        onKeyboardChanged: root.controller.setKeyboardUp(keyboard > 0)

        parent: T.Overlay.overlay
        modal: true
        focus: true
        closePolicy: Popup.NoAutoClose
        padding: 0
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        background: Item {}

        contentItem: FocusScope {
            id: scope
            focus: true
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Escape) return
                if (root.controller.keyDown(event.text, event.key === Qt.Key_Return || event.key === Qt.Key_Enter,
                                            event.isAutoRepeat))
                    event.accepted = true
            }
            Keys.onEscapePressed: root.controller.close()

            DesignPixels {
                id: design
                objectName: "product-check-dialog"
                anchors.fill: parent
                designWidth: 916
                designHeight: 632
                Accessible.role: Accessible.Dialog
                Accessible.name: root.controller.hasDraft ? "Add product" : "Product check"

                // Waiting view: no code is being checked yet.
                Rectangle {
                    id: card
                    objectName: "product-check-waiting"
                    visible: !root.controller.hasDraft
                    // Once a code is being checked, keys outside the form's
                    // boxes are scans again, not typing into the hidden box.
                    onVisibleChanged: if (!visible && fields.barcodeBox.activeFocus) scope.forceActiveFocus()
                    width: 880
                    height: 552
                    x: (design.canvasWidth - width) / 2
                    y: (design.canvasHeight - height) / 2
                    radius: 18
                    color: "white"
                    PosShadow {
                        anchors.fill: parent
                        z: -1
                        radius: parent.radius
                    }

                    Text {
                        objectName: "product-check-title"
                        x: 32
                        y: 28
                        text: "Product check"
                        textFormat: Text.PlainText
                        font: PcLook.text(OrvikScope.of, 28, 700).font
                        color: PcLook.of(OrvikScope.of).title
                    }

                    ProductFields {
                        id: fields
                        x: 32
                        y: 120
                        width: card.width - 64
                        name: root.controller.name
                        barcode: root.controller.code
                        barcodeAction: text => root.controller.enterBarcode(text)
                        onNameEdited: text => root.controller.name = text
                        // The box comes back to what the check kept of the
                        // edit: the barcode entry rules drop other characters.
                        onBarcodeEdited: text => {
                            root.controller.code = text
                            fields.barcodeBox.text = Qt.binding(() => fields.barcode)
                        }
                        Component.onCompleted: Qt.callLater(() => {
                            if (!root.controller.hasDraft) fields.barcodeBox.forceActiveFocus()
                        })
                    }

                    Text {
                        objectName: "product-check-prompt"
                        visible: text !== ""
                        x: 32
                        y: fields.y + fields.height + 28
                        width: card.width - 64
                        text: root.controller.prompt
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font: PcLook.text(OrvikScope.of, 18, 600).font
                        color: PosColor.bad
                        Accessible.role: Accessible.AlertMessage
                        Accessible.name: text
                    }

                    PcKey {
                        objectName: "dialog-close"
                        tone: "close"
                        label: "Close"
                        width: 130
                        height: 64
                        x: card.width - width - 32
                        y: card.height - height - 28
                        action: () => root.controller.close()
                    }
                }

                // Form view: a code is being checked.
                FormPlacement {
                    visible: root.controller.hasDraft
                    keyboardHeight: design.keyboardHeight

                    ProductForm {
                        id: form
                        width: parent.width
                        visible: root.controller.hasDraft
                        controller: root.controller.form
                        panel: root.controller.panelKind === "results" ? results
                               : root.controller.panelKind === "details" ? details : null
                    }
                }
            }
        }
    }

    Component {
        id: results

        CheckResultsGrid {
            results: root.controller.results
            canvasHeight: design.canvasHeight
            take: (side, rowKey) => root.controller.takeResult(side, rowKey)
            useAll: side => root.controller.useAllFrom(side)
        }
    }

    Component {
        id: details

        OnlineDetailsPanel {
            details: root.controller.details
            canvasHeight: design.canvasHeight
            useOnline: key => root.controller.chooseDetail(key, true)
            keepMine: key => root.controller.chooseDetail(key, false)
            keepAllOnline: () => root.controller.useAllOnline()
            keepAllMine: () => root.controller.keepAllMine()
        }
    }
}
