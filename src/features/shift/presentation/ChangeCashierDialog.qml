// The change of cashier, full-screen: count the drawer and hand over. The
// shift stays open; the person is signed out once the hand-over is saved.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vantrel
import Vantrel.Shift

Item {
    id: root

    required property ChangeCashierController controller
    function open() { sheet.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { sheet.close() }
    }

    Popup {
        id: sheet
        objectName: "change-cashier"
        parent: T.Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 1440
        height: parent ? parent.height : 900
        modal: true
        padding: 0
        closePolicy: root.controller.busy ? Popup.NoAutoClose : Popup.CloseOnEscape
        onClosed: root.controller.back()

        background: Rectangle {
            color: PosColor.canvas

            MouseArea {
                anchors.fill: parent
                onClicked: if (root.controller.counter) root.controller.counter.settle()
            }
        }

        contentItem: Flickable {
            contentWidth: width
            contentHeight: Math.max(height, column.implicitHeight + 64)
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height

            Column {
                id: column
                width: Math.min(930, sheet.width - 48)
                x: (sheet.width - width) / 2
                y: Math.max(32, (sheet.height - implicitHeight) / 2)
                spacing: 16

                Text {
                    objectName: "handover-place"
                    width: column.width
                    text: root.controller.place
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: PosText.muted.font
                    color: PosText.muted.color
                }

                CountProgress {
                    width: column.width
                    step: 0
                    steps: 2
                }

                Item {
                    width: column.width
                    height: 160
                    visible: root.controller.face === ChangeCashierController.Loading

                    BusyIndicator {
                        anchors.centerIn: parent
                        running: parent.visible
                    }
                }

                TryAgainActions {
                    width: column.width
                    visible: root.controller.face === ChangeCashierController.Failed
                    keyPrefix: "handover-load"
                    message: root.controller.loadFailure
                    closeAction: () => root.controller.notNow()
                    retryAction: () => root.controller.tryAgain()
                }

                DenominationFields {
                    objectName: "handover-count"
                    visible: root.controller.face === ChangeCashierController.Counting
                    width: column.width
                    counter: root.controller.counter
                    footer: Component {
                        Column {
                            spacing: 14

                            CashTotalBox {
                                width: 440
                                label: "Counted in till"
                                amountText: root.controller.counter ? root.controller.counter.totalText : ""
                                amountKey: "handover-amount"
                            }

                            Rectangle {
                                width: 440
                                height: 1
                                color: PosColor.divider
                            }

                            PosButton {
                                objectName: "hand-over"
                                width: 440
                                height: 72
                                kind: "primary"
                                icon: "swap_horiz"
                                label: root.controller.handOverLabel
                                action: root.controller.canHandOver ? () => root.controller.handOver() : null
                            }
                        }
                    }
                }

                PosNote {
                    objectName: "handover-failure"
                    width: column.width
                    visible: root.controller.failure !== ""
                    failure: true
                    text: root.controller.failure
                }

                PosButton {
                    objectName: "handover-not-now"
                    anchors.horizontalCenter: parent.horizontalCenter
                    height: 56
                    kind: "outline"
                    label: "Not now"
                    action: root.controller.busy ? null : () => root.controller.notNow()
                }
            }
        }
    }
}
