// The Data tab of the System diagnostics dialog: what this till holds of the
// synced tables and what waits to be sent on the left, the barcode check on
// the right, and the last outcome underneath. Every text comes from the panel.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Hardware

Column {
    id: tab

    required property DataPanel panel

    spacing: 16

    component CountRow: Item {
        id: countRow
        property string label
        property string ago: ""
        property string value
        property bool missing: false
        property string valueKey: ""
        width: parent ? parent.width : 0
        height: 36
        Text {
            id: rowLabel
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, parent.width - rowValue.implicitWidth - 16)
            text: countRow.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: PosText.body.font
            color: PosColor.ink
        }
        Text {
            anchors.left: rowLabel.right
            anchors.leftMargin: 12
            anchors.right: rowValue.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            visible: countRow.ago !== ""
            text: countRow.ago
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: PosText.caption.font
            color: PosColor.muted
        }
        Text {
            id: rowValue
            objectName: countRow.valueKey
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: countRow.value
            textFormat: Text.PlainText
            font: PosText.body.withWeight(600).font
            color: countRow.missing ? PosColor.alert : PosColor.ink
        }
    }

    Row {
        width: tab.width
        spacing: 32

        Column {
            id: counts
            width: (tab.width - 32) / 2
            spacing: 4

            Repeater {
                model: tab.panel.groups
                delegate: Column {
                    required property var modelData
                    width: counts.width
                    spacing: 0
                    Text {
                        width: parent.width
                        topPadding: 8
                        bottomPadding: 4
                        text: parent.modelData.title
                        textFormat: Text.PlainText
                        font: PosText.caption.withWeight(600).font
                        color: PosColor.inkSoft
                    }
                    Repeater {
                        model: parent.modelData.rows
                        delegate: CountRow {
                            required property var modelData
                            objectName: modelData.key
                            label: modelData.label
                            ago: modelData.ago
                            value: modelData.count
                            missing: modelData.missing
                        }
                    }
                    Rectangle {
                        width: parent.width
                        height: 1
                        color: PosColor.line
                    }
                }
            }

            Text {
                width: parent.width
                topPadding: 8
                bottomPadding: 4
                text: "Sending"
                textFormat: Text.PlainText
                font: PosText.caption.withWeight(600).font
                color: PosColor.inkSoft
            }
            CountRow {
                label: "Waiting to send"
                value: tab.panel.unsent
                valueKey: "data-unsent"
            }
            CountRow {
                label: "Last synced"
                value: tab.panel.synced
                valueKey: "data-synced"
            }
        }

        Column {
            id: check
            width: (tab.width - 32) / 2
            spacing: 12

            Text {
                text: "Check a barcode"
                textFormat: Text.PlainText
                font: PosText.body.withWeight(600).font
                color: PosColor.ink
            }
            Row {
                width: check.width
                spacing: 12
                PosTextInput {
                    id: barcode
                    objectName: "data-barcode"
                    width: check.width - checkButton.width - 12
                    height: 56
                    hint: "Scan or type a barcode"
                    inputMethodHints: Qt.ImhNoPredictiveText
                    onAccepted: tab.panel.check(text)
                }
                PosButton {
                    id: checkButton
                    objectName: "data-check"
                    height: 56
                    kind: "outline"
                    label: "Check"
                    action: () => tab.panel.check(barcode.text)
                }
            }
            Repeater {
                model: tab.panel.lines
                delegate: Row {
                    required property var modelData
                    objectName: modelData.key
                    width: check.width
                    spacing: 8
                    PosIcon {
                        name: parent.modelData.found ? "check_circle" : "do_not_disturb_on"
                        size: 20
                        color: parent.modelData.found ? PosColor.good : PosColor.muted
                    }
                    Text {
                        width: parent.width - 28
                        text: "<b>" + parent.modelData.label.replace(/&/g, "&amp;").replace(/</g, "&lt;") + ": </b>"
                              + parent.modelData.text.replace(/&/g, "&amp;").replace(/</g, "&lt;")
                        textFormat: Text.StyledText
                        wrapMode: Text.Wrap
                        font: PosText.body.font
                        color: PosColor.ink
                    }
                }
            }
        }
    }

    Text {
        objectName: "data-said"
        width: tab.width
        visible: tab.panel.note !== ""
        text: tab.panel.note
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: PosText.body.font
        color: PosColor.muted
    }
}
