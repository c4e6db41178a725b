// The System diagnostics dialog: the devices on the left with their chips,
// the selected device's card on the right, and in place of all of it a
// device's set-up form while one is open. Every text comes from the controller.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Hardware

Item {
    id: root

    required property HardwareCheckController controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
        function onCodeEntryChanged() {
            const entry = root.controller.codeEntry
            if (entry) codeDialog.shownEntry = entry
            codeDialog.active = !!entry
        }
        function onFormChanged() {
            const form = root.controller.form
            if (form) {
                // Set once per form, so the shown form never sees it go away under it.
                setUpForm.shownForm = form
                setUpForm.sourceComponent = root.controller.formFace === HardwareCheckController.Printer ? printerForm : deviceForm
                setUpForm.active = true
                frame.close()
            } else {
                setUpForm.active = false
                frame.open()
            }
        }
    }

    Loader {
        id: codeDialog
        property QtObject shownEntry: null
        anchors.fill: parent
        active: false
        sourceComponent: Component {
            DataCodeDialog {
                entry: codeDialog.shownEntry
                onDismissed: root.controller.codeDismissed()
            }
        }
        onLoaded: item.open()
    }

    Loader {
        id: setUpForm
        property QtObject shownForm: null
        anchors.fill: parent
        active: false
        onLoaded: item.open()
    }

    // The question before a rebuild: only "Rebuild" goes ahead.
    Connections {
        target: root.controller.dataPanel
        ignoreUnknownSignals: true
        function onRebuildAsked() { rebuildQuestion.open() }
    }

    PosDialogFrame {
        id: rebuildQuestion
        objectName: "close-question"
        property bool answered: false
        title: "Rebuild this till’s data?"
        maxWidth: 560
        closePolicy: Popup.NoAutoClose
        closeLabel: "No"
        closeKey: "close-question-no"
        closeAction: () => rebuildQuestion.answer(false)
        onOpened: answered = false
        function answer(yes) {
            if (answered) return
            answered = true
            close()
            root.controller.dataPanel.answerRebuild(yes)
        }
        action: Component {
            PosButton {
                objectName: "close-question-yes"
                height: 72
                kind: "primary"
                label: "Rebuild"
                action: () => rebuildQuestion.answer(true)
            }
        }
    }

    // The Data tab's repairs, at the right end of the footer.
    Component {
        id: dataActions
        Item {
            id: actionsBar
            readonly property DataPanel panel: root.controller.dataPanel
            implicitHeight: 72
            Row {
                anchors.right: parent.right
                spacing: 10
                PosButton {
                    objectName: "data-fetch"
                    height: 72
                    kind: "outline"
                    label: actionsBar.panel.fetchText
                    action: actionsBar.panel.canFetch ? () => actionsBar.panel.fetch() : null
                }
                PosButton {
                    objectName: "data-rebuild"
                    height: 72
                    kind: "refund"
                    label: actionsBar.panel.rebuildText
                    action: actionsBar.panel.canRebuild ? () => actionsBar.panel.rebuild() : null
                }
            }
        }
    }

    Component {
        id: printerForm
        PrinterSetupDialog {
            form: setUpForm.shownForm
            // Escape leaves the form the way "Back" does.
            onDismissed: if (root.controller.formFace !== HardwareCheckController.List) root.controller.back()
        }
    }

    Component {
        id: deviceForm
        DeviceSetupDialog {
            form: setUpForm.shownForm
            onDismissed: if (root.controller.formFace !== HardwareCheckController.List) root.controller.back()
        }
    }

    PosDialogFrame {
        id: frame
        objectName: "hardware-check"
        title: root.controller.title
        maxWidth: 1040
        closePolicy: Popup.CloseOnEscape
        closeAction: () => root.controller.close()
        action: root.controller.dataTabSelected ? dataActions : null
        // Giving way to a set-up form is no closing.
        onClosed: if (root.controller.formFace === HardwareCheckController.List) root.controller.close()
        headerAction: Component {
            Text {
                objectName: "hardware-version"
                text: root.controller.version
                textFormat: Text.PlainText
                font: PosText.muted.font
                color: PosText.muted.color
                TapHandler { onTapped: root.controller.versionTapped() }
            }
        }

        Column {
            width: parent.width
            spacing: 16

            Row {
                spacing: 8
                visible: root.controller.tabs.length > 1
                Repeater {
                    model: root.controller.tabs
                    delegate: Item {
                        required property string modelData
                        required property int index
                        readonly property bool chosen: index === root.controller.tab
                        objectName: "hardware-tab-" + modelData.toLowerCase()
                        width: tabText.implicitWidth + 32
                        height: 56
                        Text {
                            id: tabText
                            anchors.centerIn: parent
                            text: parent.modelData
                            textFormat: Text.PlainText
                            font.family: PosText.body.font.family
                            font.pixelSize: PosText.body.font.pixelSize
                            font.weight: parent.chosen ? Font.DemiBold : Font.Normal
                            color: parent.chosen ? PosColor.ink : PosColor.muted
                        }
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 3
                            color: PosColor.ink
                            visible: parent.chosen
                        }
                        TapHandler { onTapped: root.controller.selectTab(parent.index) }
                    }
                }
            }

            Loader {
                objectName: "hardware-updates-page"
                width: parent.width
                active: root.controller.updatesPage !== "" && root.controller.updates !== null
                visible: root.controller.updatesTabSelected
                source: active ? "qrc:/qt/qml/" + root.controller.updatesPage : ""
                onLoaded: {
                    item.controller = root.controller.updates
                    item.width = Qt.binding(() => width)
                }
            }

            Loader {
                objectName: "hardware-data-page"
                width: parent.width
                active: root.controller.dataPanel !== null && root.controller.tabs.indexOf("Data") >= 0
                visible: root.controller.dataTabSelected
                sourceComponent: Component {
                    DataTab {
                        panel: root.controller.dataPanel
                    }
                }
            }

            Row {
                id: devicesPage
                width: parent.width
                spacing: 24
                visible: root.controller.tab === 0

                Column {
                    width: 300
                    spacing: 8
                    Repeater {
                        model: root.controller.rows
                        delegate: Rectangle {
                            required property var modelData
                            readonly property bool chosen: modelData.kind === root.controller.selected
                            objectName: "hardware-row-" + modelData.kind
                            width: 300
                            height: 64
                            radius: 12
                            color: PosColor.surface
                            border.width: chosen ? 2 : 1
                            border.color: chosen ? PosColor.ink : PosColor.line

                            PosIcon {
                                id: rowIcon
                                anchors.left: parent.left
                                anchors.leftMargin: 14
                                anchors.verticalCenter: parent.verticalCenter
                                name: parent.modelData.icon
                                size: 22
                                color: PosColor.ink
                            }
                            Text {
                                anchors.left: rowIcon.right
                                anchors.leftMargin: 10
                                anchors.right: rowChip.left
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                text: parent.modelData.label
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font: PosText.body.font
                                color: PosColor.ink
                            }
                            PosStatusChip {
                                id: rowChip
                                anchors.right: parent.right
                                anchors.rightMargin: 10
                                anchors.verticalCenter: parent.verticalCenter
                                height: 32
                                text: parent.modelData.chip.text
                                tone: parent.modelData.chip.tone
                                icon: parent.modelData.chip.icon
                            }
                            TapHandler { onTapped: root.controller.selectDevice(parent.modelData.kind) }
                        }
                    }
                }

                Rectangle {
                    id: card
                    readonly property var model: root.controller.card
                    objectName: "hardware-" + model.kind
                    width: devicesPage.width - 324
                    height: Math.max(cardColumn.implicitHeight + 48, 360)
                    radius: 16
                    color: PosColor.surfaceSoft
                    border.color: PosColor.line

                    Column {
                        id: cardColumn
                        x: 24
                        y: 24
                        width: card.width - 48
                        spacing: 16

                        Item {
                            width: parent.width
                            height: Math.max(cardTitle.implicitHeight, cardChip.height)
                            PosIcon {
                                id: cardIcon
                                anchors.verticalCenter: parent.verticalCenter
                                name: card.model.icon
                                size: 28
                                color: PosColor.ink
                            }
                            Text {
                                id: cardTitle
                                anchors.left: cardIcon.right
                                anchors.leftMargin: 12
                                anchors.right: cardChip.left
                                anchors.verticalCenter: parent.verticalCenter
                                text: card.model.label
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font: PosText.h3.font
                                color: PosColor.ink
                            }
                            PosStatusChip {
                                id: cardChip
                                objectName: card.model.chip ? card.model.chip.key : ""
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                visible: !!card.model.chip
                                text: card.model.chip ? card.model.chip.text : ""
                                tone: card.model.chip ? card.model.chip.tone : "neutral"
                                icon: card.model.chip ? card.model.chip.icon : ""
                            }
                        }

                        Text {
                            objectName: "hardware-description"
                            width: parent.width
                            text: card.model.description
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font: PosText.muted.font
                            color: PosText.muted.color
                        }

                        PosField {
                            width: Math.min(parent.width, 420)
                            visible: card.model.faults.length > 0
                            label: "Practice: next time it"
                            PosSelect {
                                objectName: "hardware-practice-fault"
                                width: parent.width
                                height: 56
                                items: card.model.faults
                                value: card.model.fault
                                choose: (value) => root.controller.choosePracticeFault(card.model.kind, String(value))
                            }
                        }

                        PosButton {
                            objectName: "hardware-practice-key"
                            visible: card.model.practiceKey
                            height: 56
                            kind: "outline"
                            label: "Practice: open it with the key"
                            action: () => root.controller.practiceKey()
                        }

                        Row {
                            spacing: 12
                            visible: !card.model.scanField
                            PosButton {
                                objectName: "hardware-test-" + card.model.kind
                                visible: card.model.testText !== ""
                                height: 56
                                kind: "outline"
                                label: card.model.testText
                                action: card.model.busy ? null : () => root.controller.runTest(card.model.kind)
                            }
                            PosButton {
                                objectName: "hardware-setup-" + card.model.kind
                                visible: card.model.setupText !== ""
                                height: 56
                                kind: card.model.setupPrimary ? "primary" : "outline"
                                label: card.model.setupText
                                action: () => root.controller.setUp(card.model.kind)
                            }
                        }

                        PosTextInput {
                            id: scanField
                            objectName: "hardware-scan"
                            visible: card.model.scanField
                            width: Math.min(parent.width, 420)
                            height: 56
                            hint: "Scan a barcode here"
                            onAccepted: {
                                root.controller.scanned(text)
                                if (text.trim() !== "") clear()
                            }
                        }

                        Row {
                            objectName: "hardware-result-" + card.model.kind
                            spacing: 8
                            visible: !!card.model.result.text
                            width: parent.width
                            PosIcon {
                                visible: !!card.model.result.icon
                                name: card.model.result.icon || ""
                                size: 22
                                color: card.model.result.tone === "green" ? PosColor.good : PosColor.amberInk
                            }
                            Text {
                                width: parent.width - 30
                                text: card.model.result.text || ""
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                font: card.model.result.tone === "muted" ? PosText.caption.font : PosText.body.font
                                color: card.model.result.tone === "muted" ? PosColor.muted : PosColor.ink
                            }
                        }
                    }
                }
            }
        }
    }
}
