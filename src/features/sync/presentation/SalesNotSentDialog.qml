// The "Sync" dialog: the last sync time, the records still waiting to be
// sent, and "Send now". Everything it shows comes from its controller.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Sync

Item {
    id: root

    required property SalesNotSentController controller
    function open() { frame.open() }

    anchors.fill: parent

    PosDialogFrame {
        id: frame
        objectName: "sales-not-sent"
        title: "Sync"
        maxWidth: 760
        closeLabel: "Close"
        closeKey: "sales-not-sent-close"
        action: sendButton
        onClosed: root.controller.closed()

        Item {
            width: parent.width
            implicitHeight: root.controller.loading ? 200
                            : root.controller.failed ? failure.implicitHeight
                            : Math.min(list.implicitHeight, (root.Window.height || 900) / 2)
            height: implicitHeight

            BusyIndicator {
                anchors.centerIn: parent
                visible: root.controller.loading
                running: visible
            }

            PosNote {
                id: failure
                objectName: "sales-not-sent-failure"
                width: parent.width
                visible: root.controller.failed
                failure: true
                text: root.controller.failureText
            }

            Flickable {
                anchors.fill: parent
                visible: !root.controller.loading && !root.controller.failed
                contentWidth: width
                contentHeight: list.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Column {
                    id: list
                    width: parent.width
                    spacing: 12

                    PosNote {
                        objectName: "sales-not-sent-offline"
                        width: parent.width
                        visible: root.controller.offline
                        text: "No internet. Everything sends by itself when it’s back."
                    }
                    Text {
                        objectName: "last-sync"
                        text: root.controller.lastSyncText
                        textFormat: Text.PlainText
                        font: PosText.muted.font
                        color: PosText.muted.color
                    }
                    Text {
                        objectName: "sales-not-sent-empty"
                        visible: root.controller.empty
                        text: "Everything is sent"
                        textFormat: Text.PlainText
                        font: PosText.muted.font
                        color: PosText.muted.color
                    }
                    Column {
                        width: parent.width
                        visible: root.controller.rows.length > 0

                        Text {
                            text: "WAITING TO SEND"
                            textFormat: Text.PlainText
                            font: PosText.label.font
                            color: PosText.label.color
                            bottomPadding: 4
                        }
                        Repeater {
                            model: root.controller.rows

                            Item {
                                id: row
                                required property var modelData
                                required property int index
                                objectName: "unsent-waiting-" + index
                                width: list.width
                                height: Math.max(52, what.implicitHeight + 16)
                                readonly property real share: (width - 64 - 100) / 5

                                Text {
                                    objectName: "unsent-time"
                                    width: 64
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: row.modelData.time
                                    textFormat: Text.PlainText
                                    font: PosText.body.font
                                    color: PosText.body.color
                                }
                                Text {
                                    id: what
                                    objectName: "unsent-what"
                                    x: 64
                                    width: row.share * 3
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: row.modelData.what
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font: PosText.body.font
                                    color: PosText.body.color
                                }
                                Text {
                                    objectName: "unsent-number"
                                    x: 64 + row.share * 3
                                    width: row.share * 2
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: row.modelData.number
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font: PosText.body.font
                                    color: PosText.muted.color
                                }
                                Text {
                                    objectName: "unsent-amount"
                                    x: row.width - 100
                                    width: 100
                                    anchors.verticalCenter: parent.verticalCenter
                                    horizontalAlignment: Text.AlignRight
                                    text: row.modelData.amount
                                    textFormat: Text.PlainText
                                    font: PosText.body.font
                                    color: PosText.body.color
                                }
                                Rectangle {
                                    anchors.bottom: parent.bottom
                                    width: parent.width
                                    height: 1
                                    color: PosColor.line
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: sendButton

        PosButton {
            objectName: "send-now"
            kind: "primary"
            icon: "cloud_upload"
            height: 72
            label: root.controller.sendLabel
            action: root.controller.sending ? null : () => root.controller.send()
        }
    }
}
