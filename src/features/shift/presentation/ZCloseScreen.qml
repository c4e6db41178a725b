// The Z close, full-screen: the checks of every till, the counts of the tills
// counted here, then the close of the day. It closes only through its own
// buttons or by finishing; the back key is refused once the Z has started.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vantrel
import Vantrel.Shift

Item {
    id: root

    required property ZCloseController controller
    function open() { sheet.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { sheet.close() }
    }

    component Mark: Row {
        id: mark
        property var cell: ({})
        spacing: 6
        PosIcon {
            visible: !mark.cell.dash
            anchors.verticalCenter: parent.verticalCenter
            name: mark.cell.ok ? "check_circle" : "warning"
            size: 20
            color: mark.cell.ok ? PosColor.good : PosColor.warn
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: mark.cell.text || ""
            textFormat: Text.PlainText
            font: PosText.body.font
            color: mark.cell.dash ? PosColor.muted : (mark.cell.ok ? PosText.body.color : PosColor.warn)
        }
    }

    Popup {
        id: sheet
        objectName: "close-till"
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
        }

        Shortcut {
            sequences: [StandardKey.Back, "Esc"]
            enabled: sheet.visible
            onActivated: root.controller.leave()
        }

        contentItem: TrainingFrame {
            Flickable {
                anchors.fill: parent
                contentWidth: width
                contentHeight: Math.max(height, card.implicitHeight + 64)
                boundsBehavior: Flickable.StopAtBounds
                interactive: contentHeight > height

                Column {
                    id: card
                    width: Math.min(1120, sheet.width - 48)
                    x: (sheet.width - width) / 2
                    y: 32
                    spacing: 16

                    CountProgress {
                        width: card.width
                        step: root.controller.step
                        steps: 3
                    }

                    Item {
                        width: card.width
                        height: titleText.implicitHeight

                        Text {
                            id: titleText
                            objectName: "z-title"
                            width: parent.width - positionText.implicitWidth - 16
                            text: root.controller.title
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: PosText.h1.font
                            color: PosText.h1.color
                        }

                        Text {
                            id: positionText
                            objectName: "z-count-position"
                            anchors.right: parent.right
                            anchors.verticalCenter: titleText.verticalCenter
                            visible: text !== ""
                            text: root.controller.position
                            textFormat: Text.PlainText
                            font: PosText.body.font
                            color: PosColor.muted
                        }
                    }

                    Item {
                        width: card.width
                        height: 320
                        visible: root.controller.face === ZCloseController.Loading
                                 || (root.controller.step === 2 && root.controller.busy)
                                 || (root.controller.step === 2 && !root.controller.busy && !root.controller.finishFailed)

                        // A fresh indicator each time the wait starts: one stopped
                        // and started again within its fade hides itself for good.
                        Loader {
                            anchors.centerIn: parent
                            active: parent.visible && (root.controller.face === ZCloseController.Loading
                                                       || root.controller.busy)
                            sourceComponent: BusyIndicator {
                                objectName: "z-busy"
                                running: true
                            }
                        }
                    }

                    TryAgainActions {
                        width: card.width
                        visible: root.controller.face === ZCloseController.Failed
                        keyPrefix: "z-load"
                        message: root.controller.loadFailure
                        closeAction: () => root.controller.close()
                        retryAction: () => root.controller.reload()
                    }

                    // The checks.
                    Column {
                        width: card.width
                        spacing: 16
                        visible: root.controller.face === ZCloseController.Steps && root.controller.step === 0

                        Column {
                            id: table
                            objectName: "end-of-day-checks"
                            width: Math.min(860, card.width)
                            readonly property real unit: width / 22

                            Item {
                                width: table.width
                                height: 34
                                Row {
                                    anchors.verticalCenter: parent.verticalCenter
                                    Repeater {
                                        model: [["Till", 7], ["Counted", 5], ["On hold", 5], ["Sales", 5]]
                                        Text {
                                            required property var modelData
                                            width: table.unit * modelData[1]
                                            text: modelData[0]
                                            textFormat: Text.PlainText
                                            font: PosText.label.font
                                            color: PosColor.muted
                                        }
                                    }
                                }
                                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: PosColor.line }
                            }

                            Repeater {
                                model: root.controller.rows

                                Item {
                                    id: tillRow
                                    required property var modelData
                                    objectName: modelData.key
                                    width: table.width
                                    height: Math.max(56, rowContent.implicitHeight + 16)

                                    Row {
                                        id: rowContent
                                        anchors.verticalCenter: parent.verticalCenter

                                        Column {
                                            width: table.unit * 7
                                            anchors.verticalCenter: parent.verticalCenter
                                            Text {
                                                width: parent.width - 8
                                                text: tillRow.modelData.name
                                                textFormat: Text.PlainText
                                                elide: Text.ElideRight
                                                font: PosText.h3.font
                                                color: PosText.h3.color
                                            }
                                            Text {
                                                width: parent.width - 8
                                                visible: text !== ""
                                                text: tillRow.modelData.under
                                                textFormat: Text.PlainText
                                                elide: Text.ElideRight
                                                font: PosText.muted.font
                                                color: PosText.muted.color
                                            }
                                        }
                                        Column {
                                            width: table.unit * 5
                                            anchors.verticalCenter: parent.verticalCenter
                                            Mark { cell: tillRow.modelData.counted }
                                            Text {
                                                objectName: tillRow.modelData.todoKey
                                                width: parent.width - 8
                                                visible: text !== ""
                                                text: tillRow.modelData.todo
                                                textFormat: Text.PlainText
                                                wrapMode: Text.WordWrap
                                                font: PosText.caption.font
                                                color: PosColor.warn
                                            }
                                        }
                                        Mark {
                                            width: table.unit * 5
                                            anchors.verticalCenter: parent.verticalCenter
                                            cell: tillRow.modelData.held
                                        }
                                        Mark {
                                            width: table.unit * 5
                                            anchors.verticalCenter: parent.verticalCenter
                                            cell: tillRow.modelData.sales
                                        }
                                    }
                                    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: PosColor.line }
                                }
                            }
                        }

                        PosNote {
                            objectName: "store-z-offline"
                            width: card.width
                            visible: root.controller.offlineNote
                            text: "Offline: this closes this till only."
                        }

                        Repeater {
                            model: root.controller.notes
                            PosNote {
                                required property string modelData
                                required property int index
                                objectName: "store-z-blocked-" + index
                                width: card.width
                                text: modelData
                            }
                        }

                        PosNote {
                            objectName: "checks-card-waiting"
                            width: card.width
                            visible: root.controller.cardWaiting
                            text: "A card payment is still waiting."
                        }

                        PosButton {
                            objectName: "checks-sales-not-sent"
                            visible: root.controller.showsSync
                            height: 48
                            kind: "outline"
                            icon: "sync"
                            label: "Sync"
                            action: root.controller.busy ? null : () => root.controller.sync()
                        }

                        Rectangle { width: card.width; height: 1; color: PosColor.divider }

                        // The action area.
                        Column {
                            width: card.width
                            spacing: 12
                            visible: root.controller.action === ZCloseController.Stop

                            PosNote {
                                objectName: parent.visible ? "z-cannot-change" : ""
                                width: parent.width
                                failure: true
                                text: "This day can’t be closed here. Close the day from the back office."
                            }
                            PosButton {
                                objectName: parent.visible ? "z-cannot-change-close" : ""
                                width: 440
                                height: 64
                                kind: "destructive"
                                label: "Close"
                                action: () => root.controller.close()
                            }
                        }

                        Row {
                            anchors.right: parent.right
                            spacing: 12
                            visible: root.controller.action !== ZCloseController.Stop

                            readonly property bool tryAgain: root.controller.action === ZCloseController.TryAgainStoreZ
                                                             || root.controller.action === ZCloseController.TryAgainChecks
                            readonly property real controlHeight: tryAgain ? 64 : 80

                            PosButton {
                                objectName: "checks-close"
                                visible: root.controller.showsClose
                                width: 200
                                height: parent.controlHeight
                                kind: "destructive"
                                label: "Close"
                                action: root.controller.busy ? null : () => root.controller.close()
                            }

                            PosButton {
                                // The counting step has its own "confirm-close-till": one key, one control shown.
                                objectName: root.controller.step !== 0 ? ""
                                          : root.controller.action === ZCloseController.RunX ? "checks-run-x"
                                          : root.controller.action === ZCloseController.HeldSales ? "checks-held-sales"
                                          : root.controller.action === ZCloseController.TryAgainStoreZ ? "confirm-close-till"
                                          : root.controller.action === ZCloseController.TryAgainChecks ? "checks-again"
                                          : "checks-next"
                                width: 440
                                height: parent.controlHeight
                                kind: "primary"
                                icon: parent.tryAgain ? "refresh" : ""
                                label: root.controller.actionLabel
                                action: root.controller.busy ? null : () => root.controller.runAction()
                            }
                        }
                    }

                    // Counting.
                    Column {
                        width: card.width
                        spacing: 16
                        visible: root.controller.face === ZCloseController.Steps && root.controller.step === 1

                        DenominationFields {
                            objectName: root.controller.countKey
                            width: Math.min(930, card.width)
                            visible: root.controller.counter !== null
                            counter: root.controller.counter
                            footer: Component {
                                Row {
                                    spacing: 16
                                    CashTotalBox {
                                        width: 300
                                        label: "Counted in till"
                                        amountText: root.controller.countedText
                                        amountKey: "cash-up-amount"
                                    }
                                    CashTotalBox {
                                        width: 300
                                        visible: root.controller.showsExpected
                                        second: true
                                        label: "Should be in till"
                                        amountText: root.controller.expectedText
                                        amountKey: "expected-cash"
                                    }
                                }
                            }
                        }

                        Column {
                            width: card.width
                            spacing: 12
                            visible: root.controller.stopped

                            PosNote {
                                objectName: parent.visible ? "z-cannot-change" : ""
                                width: parent.width
                                failure: true
                                text: "This day can’t be closed here. Close the day from the back office."
                            }
                            PosButton {
                                objectName: parent.visible ? "z-cannot-change-close" : ""
                                width: 440
                                height: 64
                                kind: "destructive"
                                label: "Close"
                                action: () => root.controller.close()
                            }
                        }

                        Item {
                            width: Math.min(930, card.width)
                            height: 64
                            visible: !root.controller.stopped

                            PosButton {
                                objectName: root.controller.step !== 1 ? ""
                                          : root.controller.storeZFailed ? "confirm-close-till" : "close-done-counting"
                                anchors.right: parent.right
                                width: root.controller.storeZFailed ? 440 : 330
                                height: 64
                                kind: "primary"
                                icon: root.controller.storeZFailed ? "refresh" : "arrow_forward"
                                label: root.controller.storeZFailed ? (root.controller.busy ? "Trying…" : "Try again")
                                                                    : "Done counting"
                                action: root.controller.storeZFailed
                                        ? (root.controller.busy ? null : () => root.controller.tryAgain())
                                        : (root.controller.canDoneCounting ? () => root.controller.doneCounting() : null)
                            }
                        }
                    }

                    // Closing.
                    TryAgainActions {
                        width: card.width
                        visible: root.controller.face === ZCloseController.Steps && root.controller.step === 2
                                 && root.controller.finishFailed && !root.controller.busy
                        keyPrefix: "z-finish"
                        message: root.controller.finishFailure
                        closeAction: () => root.controller.close()
                        retryAction: () => root.controller.retryFinish()
                    }

                    PosNote {
                        objectName: "z-error"
                        width: card.width
                        visible: root.controller.failureNote !== ""
                        failure: true
                        text: root.controller.failureNote
                    }
                }
            }
        }
    }

    PosDialogFrame {
        objectName: "count-check"
        title: "Is this amount correct?"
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
                    height: 64
                    width: Math.max(150, implicitWidth)
                    kind: "success"
                    label: root.controller.checkYesLabel
                    action: () => root.controller.countCorrect()
                }
            }
        }
    }
}
