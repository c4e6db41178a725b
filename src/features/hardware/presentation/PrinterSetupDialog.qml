// The printer set-up form, shown in place of the System diagnostics dialog:
// the printers found on this PC on the left, the chosen printer's settings on
// the right, and "Print test page" and "Save" below. Every text and rule comes
// from the controller.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Hardware

Item {
    id: root

    required property PrinterSetup form
    function open() { frame.open() }
    function close() { frame.close() }
    signal dismissed()

    anchors.fill: parent

    PosDialogFrame {
        id: frame
        objectName: "printer-setup"
        title: root.form.title
        maxWidth: 1040
        closePolicy: Popup.CloseOnEscape
        closeLabel: "Back"
        closeKey: "printer-back"
        closeAction: () => root.form.goBack()
        onClosed: root.dismissed()
        action: Component {
            Item {
                implicitHeight: 72
                PosButton {
                    objectName: "printer-test-page"
                    visible: root.form.escpos
                    width: 190
                    height: 72
                    kind: "outline"
                    label: root.form.testText
                    action: root.form.canTest ? () => root.form.printTest() : null
                }
                PosButton {
                    objectName: "printer-save"
                    x: root.form.escpos ? 200 : 0
                    width: parent.width - x
                    height: 72
                    kind: "primary"
                    label: root.form.saveText
                    action: root.form.canSave ? () => root.form.save() : null
                }
            }
        }

        Row {
            id: body
            width: parent.width
            spacing: 24

            Column {
                width: 420
                spacing: 8

                Item {
                    width: parent.width
                    height: 36
                    Text {
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Found on this PC"
                        textFormat: Text.PlainText
                        font: PosText.body.withWeight(600).font
                        color: PosColor.ink
                    }
                    PosButton {
                        objectName: "printer-look-again"
                        anchors.right: parent.right
                        height: 36
                        kind: "outline"
                        label: "Look again"
                        action: () => root.form.lookAgain()
                    }
                }

                ProgressBar {
                    objectName: "printer-searching"
                    width: parent.width
                    visible: root.form.searching
                    indeterminate: true
                }

                PosNote {
                    objectName: "printer-search-failed"
                    width: parent.width
                    visible: root.form.searchFailure !== ""
                    failure: true
                    text: root.form.searchFailure
                }

                Repeater {
                    model: root.form.rows
                    delegate: Rectangle {
                        id: row
                        required property var modelData
                        readonly property bool usable: modelData.usable
                        objectName: "printer-row-" + modelData.pick
                        width: 420
                        height: rowText.implicitHeight + 24
                        radius: 12
                        opacity: usable ? 1 : 0.62
                        color: modelData.selected ? PosColor.surfaceSoft : PosColor.surface
                        border.width: modelData.selected ? 2 : 1
                        border.color: modelData.selected ? PosColor.ink : PosColor.line

                        Accessible.role: Accessible.Button
                        Accessible.checked: modelData.selected
                        Accessible.checkable: true
                        Accessible.name: modelData.spoken

                        Rectangle {
                            id: mark
                            x: 14
                            y: 14
                            width: 20
                            height: 20
                            radius: 10
                            border.width: 2
                            border.color: PosColor.ink
                            color: "transparent"
                            Rectangle {
                                anchors.centerIn: parent
                                width: 10
                                height: 10
                                radius: 5
                                color: PosColor.ink
                                visible: row.modelData.selected
                            }
                        }

                        Column {
                            id: rowText
                            x: 46
                            y: 12
                            width: row.width - 46 - 14
                            spacing: 2
                            Text {
                                width: parent.width
                                text: row.modelData.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font: PosText.body.withWeight(600).font
                                color: PosColor.ink
                            }
                            Text {
                                width: parent.width
                                text: row.modelData.detail
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font: PosText.muted.font
                                color: PosText.muted.color
                            }
                            Text {
                                width: parent.width
                                visible: !row.usable
                                text: row.modelData.blocked
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font: PosText.muted.font
                                color: PosColor.amberInk
                            }
                        }

                        TapHandler {
                            enabled: row.usable
                            onTapped: root.form.choose(row.modelData.pick)
                        }
                    }
                }
            }

            Rectangle {
                id: card
                width: body.width - 420 - 24
                height: Math.max(cardColumn.implicitHeight + 48, 300)
                radius: 16
                color: PosColor.surfaceSoft
                border.color: PosColor.line

                Column {
                    id: cardColumn
                    x: 24
                    y: 24
                    width: card.width - 48
                    spacing: 12

                    Text {
                        objectName: "printer-note"
                        width: parent.width
                        visible: root.form.note !== ""
                        text: root.form.note
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: PosText.body.font
                        color: PosColor.ink
                    }

                    PosField {
                        width: parent.width
                        visible: root.form.escpos
                        label: "Model"
                        PosSelect {
                            objectName: "printer-model"
                            width: parent.width
                            height: 56
                            items: root.form.profiles
                            value: root.form.profile
                            choose: (value) => root.form.chooseProfile(value)
                        }
                    }

                    Row {
                        visible: root.form.serial
                        width: parent.width
                        spacing: 12
                        PosField {
                            width: (parent.width - 12) / 2
                            label: "Port"
                            PosSelect {
                                objectName: "printer-port"
                                width: parent.width
                                height: 56
                                items: root.form.ports
                                value: root.form.ports.length > 0 ? root.form.ports[0].value : null
                                choose: (value) => {}
                            }
                        }
                        PosField {
                            width: (parent.width - 12) / 2
                            label: "Baud rate"
                            PosSelect {
                                objectName: "printer-baud"
                                width: parent.width
                                height: 56
                                items: root.form.bauds
                                value: root.form.baud
                                choose: (value) => root.form.chooseBaud(value)
                            }
                        }
                    }

                    Item {
                        objectName: "printer-more-settings"
                        visible: root.form.serial
                        width: moreRow.implicitWidth
                        height: 44
                        Accessible.role: Accessible.Button
                        Accessible.name: "More settings"
                        Row {
                            id: moreRow
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            PosIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: root.form.moreIcon
                                size: 22
                                color: PosColor.ink
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "More settings"
                                textFormat: Text.PlainText
                                font: PosText.body.withWeight(600).font
                                color: PosColor.ink
                            }
                        }
                        TapHandler { onTapped: root.form.toggleMore() }
                    }

                    Row {
                        visible: root.form.serial && root.form.moreOpen
                        width: parent.width
                        spacing: 12
                        PosField {
                            width: (parent.width - 12) / 2
                            label: "Data bits"
                            PosSelect {
                                objectName: "printer-data-bits"
                                width: parent.width
                                height: 56
                                items: root.form.dataBitChoices
                                value: root.form.dataBits
                                choose: (value) => root.form.chooseDataBits(value)
                            }
                        }
                        PosField {
                            width: (parent.width - 12) / 2
                            label: "Parity"
                            PosSelect {
                                objectName: "printer-parity"
                                width: parent.width
                                height: 56
                                items: root.form.parities
                                value: root.form.parity
                                choose: (value) => root.form.chooseParity(value)
                            }
                        }
                    }

                    Row {
                        visible: root.form.serial && root.form.moreOpen
                        width: parent.width
                        spacing: 12
                        PosField {
                            width: (parent.width - 12) / 2
                            label: "Stop bits"
                            PosSelect {
                                objectName: "printer-stop-bits"
                                width: parent.width
                                height: 56
                                items: root.form.stopBitChoices
                                value: root.form.stopBits
                                choose: (value) => root.form.chooseStopBits(value)
                            }
                        }
                        PosField {
                            width: (parent.width - 12) / 2
                            label: "Flow control"
                            PosSelect {
                                objectName: "printer-flow"
                                width: parent.width
                                height: 56
                                items: root.form.flows
                                value: root.form.flow
                                choose: (value) => root.form.chooseFlow(value)
                            }
                        }
                    }

                    Row {
                        visible: root.form.network
                        width: parent.width
                        spacing: 12
                        PosField {
                            width: parent.width - 160 - 12
                            label: "IP address"
                            PosTextInput {
                                objectName: "printer-host"
                                width: parent.width
                                height: 56
                                hint: "192.168.1.50"
                                text: root.form.host
                                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                                onTextEdited: root.form.setHost(text)
                            }
                        }
                        PosField {
                            width: 160
                            label: "Port"
                            PosTextInput {
                                objectName: "printer-port-number"
                                width: parent.width
                                height: 56
                                text: root.form.port
                                inputMethodHints: Qt.ImhDigitsOnly
                                onTextEdited: root.form.setPort(text)
                            }
                        }
                    }

                    Text {
                        objectName: "printer-message"
                        width: parent.width
                        visible: root.form.message !== "" && root.form.messageIsSuccess
                        text: root.form.message
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: PosText.body.withWeight(600).font
                        color: PosColor.good
                    }
                    PosNote {
                        objectName: "printer-message-failed"
                        width: parent.width
                        visible: root.form.message !== "" && !root.form.messageIsSuccess
                        failure: true
                        text: root.form.message
                    }
                    PosNote {
                        objectName: "printer-error"
                        width: parent.width
                        visible: root.form.error !== ""
                        failure: true
                        text: root.form.error
                    }
                }
            }
        }
    }
}
