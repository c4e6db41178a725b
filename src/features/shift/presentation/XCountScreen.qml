// The X count, full-screen: count the drawer, check the amount, hand over,
// then the X report is stored and printed. The screen closes only by
// finishing or by its own "Close".
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vantrel
import Vantrel.Shift

Item {
    id: root

    required property XCountController controller
    function open() { sheet.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { sheet.close() }
    }

    Popup {
        id: sheet
        objectName: "x-count"
        parent: T.Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 1440
        height: parent ? parent.height : 900
        modal: true
        padding: 0
        closePolicy: Popup.NoAutoClose

        background: Rectangle {
            color: PosColor.canvas

            MouseArea {
                anchors.fill: parent
                onClicked: if (root.controller.counter) root.controller.counter.settle()
            }
        }

        contentItem: TrainingFrame {
            Flickable {
                anchors.fill: parent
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

                    CountProgress {
                        width: column.width
                        step: root.controller.progressStep
                        steps: 3
                    }

                    Text {
                        objectName: "x-title"
                        width: column.width
                        text: root.controller.title
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: PosText.h1.font
                        color: PosText.h1.color
                    }

                    Item {
                        width: column.width
                        height: 160
                        visible: root.controller.face === XCountController.Loading

                        BusyIndicator {
                            anchors.centerIn: parent
                            running: parent.visible
                        }
                    }

                    TryAgainActions {
                        width: column.width
                        visible: root.controller.face === XCountController.Failed
                        keyPrefix: "x-load"
                        message: root.controller.loadFailure
                        closeAction: () => root.controller.close()
                        retryAction: () => root.controller.reload()
                    }

                    DenominationFields {
                        objectName: "x-count-fields"
                        visible: root.controller.face === XCountController.Counting
                        width: column.width
                        counter: root.controller.counter
                        footer: Component {
                            CashTotalBox {
                                width: 440
                                label: "Counted in till"
                                amountText: root.controller.counter ? root.controller.counter.totalText : ""
                                amountKey: "x-counted"
                            }
                        }
                    }

                    Item {
                        objectName: "x-finishing"
                        width: column.width
                        height: 320
                        visible: root.controller.face === XCountController.Finishing

                        Column {
                            anchors.centerIn: parent
                            spacing: 16
                            visible: root.controller.busy

                            BusyIndicator {
                                anchors.horizontalCenter: parent.horizontalCenter
                                running: parent.visible
                            }

                            Text {
                                objectName: "x-finishing-text"
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: root.controller.finishingText
                                textFormat: Text.PlainText
                                font: PosText.body.font
                                color: PosText.body.color
                            }
                        }
                    }

                    PosNote {
                        objectName: "x-error"
                        width: column.width
                        visible: root.controller.error !== ""
                        failure: true
                        text: root.controller.error
                    }

                    Row {
                        anchors.right: parent.right
                        spacing: 12
                        visible: root.controller.showsTryAgain || root.controller.showsClose

                        PosButton {
                            objectName: "x-close"
                            visible: root.controller.showsClose
                            height: 72
                            kind: "outline"
                            label: "Close"
                            action: () => root.controller.close()
                        }

                        PosButton {
                            objectName: "x-try-again"
                            visible: root.controller.showsTryAgain
                            height: 72
                            kind: "primary"
                            label: "Try again"
                            action: root.controller.busy ? null : () => root.controller.tryAgain()
                        }
                    }

                    Row {
                        anchors.right: parent.right
                        spacing: 12
                        visible: root.controller.face === XCountController.Counting
                                 || (root.controller.counts && root.controller.error !== "")

                        OpenDrawerButton {
                            objectName: "x-open-drawer"
                            visible: root.controller.showsOpenDrawer
                            action: root.controller.canOpenDrawer ? () => root.controller.openDrawer() : null
                        }

                        PosButton {
                            objectName: "x-done-counting"
                            height: 72
                            width: Math.max(implicitWidth, 240)
                            kind: "success"
                            icon: root.controller.doneForward ? "arrow_forward" : ""
                            label: root.controller.doneLabel
                            action: root.controller.canDone ? () => root.controller.doneCounting() : null
                        }
                    }
                }
            }
        }
    }

    PosDialogFrame {
        id: check
        objectName: "count-check"
        title: root.controller.checkTitle
        maxWidth: 560
        showClose: false
        closePolicy: Popup.NoAutoClose
        visible: root.controller.checking

        Column {
            width: parent.width
            spacing: 20

            CashTotalBox {
                width: parent.width
                label: "Counted in till"
                amountText: root.controller.checkAmount
                amountKey: "count-check-amount"
            }

            Row {
                anchors.right: parent.right
                spacing: 12

                PosButton {
                    objectName: "count-again"
                    height: 64
                    kind: "outline"
                    label: "Count again"
                    action: () => root.controller.countAgain()
                }

                PosButton {
                    objectName: "count-correct"
                    width: 150
                    height: 64
                    kind: "success"
                    label: "Yes"
                    action: () => root.controller.countCorrect()
                }
            }
        }
    }
}
