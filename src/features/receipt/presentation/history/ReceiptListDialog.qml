// "Receipts": the latest sales and refunds, newest first, beside a preview
// of the chosen one, with the arrows and "Print receipt". A tap outside
// closes it.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Receipt

Item {
    id: root

    required property ReceiptListController controller
    function open() { frame.open() }

    anchors.fill: parent

    // The classic look's own face in that look; otherwise the interface face
    // with tabular figures, so times and amounts line up.
    readonly property string listFace: root.controller.classicLook
                                       ? Orvik.uiFont(Orvik.classic, 18, Font.DemiBold).family
                                       : PosText.mono(PosColor.ink, 18, Font.DemiBold).family

    Connections {
        target: root.controller
        function onToast(message) { Toasts.show(root, message, "error", true) }
        function onChanged() { list.contentY = root.controller.scrollFor(list.contentY, list.height, list.contentHeight) }
        function onClosed() { frame.close() }
    }

    PosDialogFrame {
        id: frame
        objectName: "receipt-list"
        title: "Receipts"
        maxWidth: 1100
        action: root.controller.empty ? null : footerActions
        onClosed: root.controller.dismiss()

        Item {
            width: parent.width
            height: root.controller.empty ? 260 : 520

            Text {
                objectName: "receipt-list-empty"
                anchors.centerIn: parent
                visible: root.controller.empty
                text: "No receipts yet"
                textFormat: Text.PlainText
                font: PosText.body.font
                color: PosColor.muted
            }

            ReceiptPreview {
                id: preview
                face: root.listFace
                visible: !root.controller.empty
                width: 400
                height: parent.height
                preview: root.controller.preview
            }

            ListView {
                id: list
                objectName: "receipt-list-scroll"
                visible: !root.controller.empty
                anchors.left: preview.right
                anchors.leftMargin: 16
                anchors.right: parent.right
                height: parent.height
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: root.controller.rows
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

                delegate: Rectangle {
                    required property var modelData
                    required property int index
                    readonly property bool chosen: index === root.controller.selected
                    objectName: modelData.key
                    width: list.width - 14
                    height: root.controller.rowHeight
                    radius: chosen ? 8 : 0
                    color: chosen ? PosColor.sunken : "transparent"
                    border.width: chosen ? 2 : 0
                    border.color: PosColor.ink

                    Rectangle {
                        visible: !parent.chosen
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: PosColor.divider
                    }
                    Text {
                        x: 12
                        width: 178
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.time
                        textFormat: Text.PlainText
                        font.family: root.listFace
                        font.pixelSize: 18
                        font.weight: Font.DemiBold
                        color: PosColor.ink
                    }
                    Text {
                        x: 12 + 178 + 8
                        width: parent.width - x - 100 - 20
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.paidBy
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: root.listFace
                        font.pixelSize: 18
                        font.weight: Font.DemiBold
                        color: PosColor.muted
                    }
                    Text {
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        width: 100
                        anchors.verticalCenter: parent.verticalCenter
                        horizontalAlignment: Text.AlignRight
                        text: modelData.amount
                        textFormat: Text.PlainText
                        font.family: root.listFace
                        font.pixelSize: 20
                        font.weight: Font.Bold
                        color: PosColor.ink
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: !root.controller.printing
                        onClicked: root.controller.select(index)
                    }
                }
            }
        }
    }

    // An arrow under the list: one of the classic look's keys in that look,
    // otherwise an outlined button.
    component ArrowKey: Item {
        id: arrow
        property string icon
        property var action: null
        width: 110
        height: 72

        PosButton {
            anchors.fill: parent
            visible: !root.controller.classicLook
            kind: "outline"
            icon: arrow.icon
            label: ""
            action: arrow.action
        }
        OrvikKey {
            id: classicKey
            anchors.fill: parent
            visible: root.controller.classicLook
            style: Orvik.classic
            kind: "blue"
            action: arrow.action

            PosIcon {
                anchors.centerIn: parent
                name: arrow.icon
                size: 36
                color: classicKey.ink
            }
        }
    }

    Component {
        id: footerActions

        Item {
            id: actionsBox
            implicitHeight: 72

            ArrowKey {
                objectName: "receipt-list-up"
                icon: "arrow_upward"
                Accessible.name: "Previous receipt"
                action: root.controller.printing ? null : () => root.controller.step(-1)
            }
            ArrowKey {
                objectName: "receipt-list-down"
                x: 120
                icon: "arrow_downward"
                Accessible.name: "Next receipt"
                action: root.controller.printing ? null : () => root.controller.step(1)
            }
            PosButton {
                objectName: "receipt-list-print"
                x: 240
                width: actionsBox.width - 240
                height: 72
                kind: "primary"
                icon: "print"
                label: root.controller.printLabel
                action: root.controller.printing ? null : () => root.controller.print()
            }
        }
    }
}
