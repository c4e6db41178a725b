// The back office's Reconcile page: the shop's day of money lines by till and
// kind, six totals of what is shown, the tills still holding unsent sales,
// and a tap on a sale's line for its receipt. It reads only.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vantrel
import Vantrel.Shift

Item {
    id: root

    required property ReconcileController controller
    function open() { sheet.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { sheet.close() }
        function onToast(message) { Toasts.show(root, message, "error", true) }
    }

    Popup {
        id: sheet
        objectName: "reconcile-page"
        parent: T.Overlay.overlay
        width: parent ? Math.min(root.controller.pageWidth, parent.width - 48) : root.controller.pageWidth
        height: parent ? Math.min(root.controller.pageHeight, parent.height - 48) : root.controller.pageHeight
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        modal: true
        padding: 24
        closePolicy: Popup.CloseOnEscape
        onClosed: root.controller.close()

        // Every dialog on screen counts as open for the idle sign-out.
        property bool _counted: false
        onVisibleChanged: {
            if (visible === _counted) return
            _counted = visible
            if (visible) DialogWatch.dialogShown()
            else DialogWatch.dialogHidden()
        }
        Component.onDestruction: if (_counted) DialogWatch.dialogHidden()

        background: Rectangle {
            color: PosColor.surface
            radius: PosTheme.dialogRadius
        }

        contentItem: Item {
            id: page

            BackLinkText {
                id: back
                objectName: "back-office-back"
                label: "Back office"
                action: () => root.controller.close()
            }

            Item {
                id: titleRow
                y: back.height + 4
                width: page.width
                height: 48

                Text {
                    objectName: "reconcile-title"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - (picker.visible ? picker.width + 16 : 0)
                    text: "Reconcile"
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: PosText.h1.font
                    color: PosColor.ink
                }

                PosSelect {
                    id: picker
                    objectName: "reconcile-till"
                    anchors.right: parent.right
                    width: 300
                    height: 48
                    visible: root.controller.tillPickerShown
                    value: root.controller.chosenTill
                    items: root.controller.tillItems
                    searchAbove: 8
                    emptyText: "Nothing found."
                    choose: value => root.controller.chooseTill(value)
                }
            }

            ReconcileBody {
                id: body
                controller: root.controller
                y: titleRow.y + titleRow.height + 16
                width: page.width
                height: footer.y - y - 16
            }

            PosDialogActions {
                id: footer
                y: page.height - height
                width: page.width
                closeKey: "reconcile-close"
                closeAction: () => root.controller.close()
            }
        }
    }
}
