// "Recall a sale on hold": one card per held sale of the shop, newest first;
// a tap brings it back as the open sale. A tap outside closes it.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.SaleOps

Item {
    id: root

    required property RecallController controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    PosDialogFrame {
        id: frame
        objectName: "recall-dialog"
        title: "Recall a sale on hold"
        closeLabel: "Close"
        closeKey: "recall-close"
        maxWidth: 720
        fixedHeight: 640
        closeAction: () => root.controller.dismiss()
        onClosed: root.controller.dismiss()

        Column {
            width: parent.width
            spacing: 12

            PosNote {
                objectName: "recall-error"
                visible: root.controller.error !== ""
                width: parent.width
                failure: true
                text: root.controller.error
            }

            Item {
                width: parent.width
                height: 200
                visible: root.controller.loading

                BusyIndicator {
                    anchors.centerIn: parent
                    running: parent.visible
                }
            }

            PosEmptyState {
                objectName: "recall-empty"
                visible: !root.controller.loading && root.controller.rows.length === 0
                width: parent.width
                icon: "receipt_long"
                title: "Nothing on hold"
                message: "Use Hold to set a sale aside."
            }

            ListView {
                id: list
                visible: !root.controller.loading && root.controller.rows.length > 0
                width: parent.width
                height: 470 - (root.controller.error !== "" ? 72 : 0)
                clip: true
                spacing: 10
                boundsBehavior: Flickable.StopAtBounds
                model: root.controller.rows

                delegate: PosCard {
                    required property var modelData
                    objectName: modelData.key
                    width: list.width
                    height: 84
                    enabled: !root.controller.busy
                    action: root.controller.busy ? null : () => root.controller.recall(modelData.id)

                    PosIcon {
                        id: receiptIcon
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        name: "receipt_long"
                        size: 30
                        color: PosColor.inkSoft
                    }
                    Column {
                        anchors.left: receiptIcon.right
                        anchors.leftMargin: 16
                        anchors.right: totalText.left
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4

                        Text {
                            objectName: "parked-title"
                            width: parent.width
                            text: modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: PosText.body.withSize(19).withWeight(600).font
                            color: PosColor.ink
                        }
                        Text {
                            objectName: "parked-subtitle"
                            width: parent.width
                            text: modelData.subtitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: PosText.body.withSize(15).font
                            color: PosColor.inkSoft
                        }
                    }
                    Text {
                        id: totalText
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.total
                        textFormat: Text.PlainText
                        font: PosText.body.withSize(20).withWeight(700).font
                        color: PosColor.ink
                    }
                }
            }
        }
    }
}
