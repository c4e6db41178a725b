// "Add product": a product the till does not know, added on the spot, in the
// product form; under it, once the barcode was checked, what the catalogues
// found. A tap outside does not close it, and nothing closes it while it saves.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vantrel
import Vantrel.ProductCheck
import Vantrel.SaleOps

Item {
    id: root

    required property QuickAddDialogController controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    Popup {
        id: frame
        objectName: "quick-add-dialog"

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
        readonly property real room: parent ? parent.height - keyboard : 0

        parent: T.Overlay.overlay
        modal: true
        closePolicy: Popup.NoAutoClose
        padding: 0
        width: parent ? Math.min(960, parent.width - 32) : 960
        height: Math.min(form.implicitHeight, room - 16)
        x: parent ? (parent.width - width) / 2 : 0
        y: Math.max(8, (room - height) / 2)
        background: Item {}

        contentItem: Flickable {
            clip: true
            contentWidth: width
            contentHeight: form.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height

            ProductForm {
                id: form
                width: parent.width
                controller: root.controller.form
                panel: results
                // Before the dialog shows, so that the keys of a code scanned
                // while it opens still reach the sale.
                Component.onCompleted: if (root.controller.nameFirst) focusBox("pf-name")
            }
        }
    }

    Component {
        id: results

        CheckResultsGrid {
            visible: root.controller.results.columns !== undefined
            height: visible ? implicitHeight : 0
            results: root.controller.results
            canvasHeight: root.height
            take: (side, rowKey) => root.controller.takeResult(side, rowKey)
            useAll: side => root.controller.useAllFrom(side)
        }
    }
}
