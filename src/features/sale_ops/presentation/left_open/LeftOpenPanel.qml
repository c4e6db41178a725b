// The panel over the sale screen while the open sale is someone else's: who
// started it and how it was left, its items and total, and "Add to sale" or
// "Void sale". The void view takes the panel's place; while the void's
// approval runs it is hidden so only the approval shows. Place it over the
// whole screen; it shows itself while its controller says so.
import QtQuick
import Vantrel
import Vantrel.SaleOps
import Vantrel.Shift

Item {
    id: root

    required property LeftOpenPanelController controller
    readonly property var picker: controller.picker === undefined ? null : controller.picker

    visible: root.controller.shown
    anchors.fill: parent

    component Fact: Row {
        id: factRow
        property string label
        property string value
        property string key
        width: parent ? parent.width : 0
        bottomPadding: 8
        Text {
            width: 130
            text: factRow.label
            textFormat: Text.PlainText
            font: PosText.muted.withSize(16).font
            color: PosColor.muted
        }
        Text {
            objectName: factRow.key
            width: factRow.width - 130
            text: factRow.value
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: PosText.body.withSize(17).withWeight(700).font
            color: PosColor.ink
        }
    }

    Rectangle {
        objectName: "left-open-barrier"
        anchors.fill: parent
        color: "#8A000000"
        MouseArea {
            anchors.fill: parent
            onClicked: if (root.controller.voidShown && !root.controller.voidApproving) root.controller.back()
        }
    }

    // The panel.
    Rectangle {
        objectName: "left-open-panel"
        visible: !root.controller.voidShown
        anchors.centerIn: parent
        width: Math.min(720, root.width - 48)
        height: Math.min(panelColumn.implicitHeight + 56, root.height - 48)
        radius: 20
        color: PosColor.surface

        Flickable {
            anchors.fill: parent
            anchors.margins: 28
            contentHeight: panelColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: panelColumn
                width: parent.width
                spacing: 16

                Text {
                    objectName: "left-open-title"
                    text: "Sale left open"
                    font: PosText.h2.font
                    color: PosText.h2.color
                }
                PosNote {
                    objectName: "left-open-error"
                    visible: root.controller.error !== ""
                    width: parent.width
                    failure: true
                    text: root.controller.error
                }
                Column {
                    width: parent.width
                    Repeater {
                        model: root.controller.facts
                        Fact {
                            required property var modelData
                            label: modelData.label
                            value: modelData.value
                            key: modelData.key
                        }
                    }
                }

                // The items and their total.
                Column {
                    width: parent.width
                    Rectangle {
                        width: parent.width
                        height: 36
                        radius: 8
                        color: PosColor.sunken
                        Row {
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 12
                            Repeater {
                                model: [["QTY", 52, Text.AlignLeft], ["NAME", -1, Text.AlignLeft],
                                        ["PRICE", 96, Text.AlignRight], ["TOTAL", 96, Text.AlignRight]]
                                Text {
                                    required property var modelData
                                    width: modelData[1] > 0 ? modelData[1] : parent.width - 52 - 96 - 96
                                    height: 36
                                    verticalAlignment: Text.AlignVCenter
                                    horizontalAlignment: modelData[2]
                                    text: modelData[0]
                                    font: PosText.label.withLetterSpacing(0.8).withWeight(700).font
                                    color: PosColor.muted
                                }
                            }
                        }
                    }
                    ListView {
                        id: lines
                        width: parent.width
                        height: Math.min(260, contentHeight)
                        clip: true
                        interactive: contentHeight > height
                        boundsBehavior: Flickable.StopAtBounds
                        model: root.controller.items
                        delegate: Item {
                            required property var modelData
                            objectName: modelData.key
                            width: lines.width
                            height: Math.max(44, name.implicitHeight + 16)
                            Rectangle { width: parent.width; height: 1; color: PosColor.divider }
                            Row {
                                anchors.fill: parent
                                anchors.leftMargin: 12
                                anchors.rightMargin: 12
                                Text {
                                    width: 52
                                    height: parent.height
                                    verticalAlignment: Text.AlignVCenter
                                    text: modelData.quantity
                                    font: PosText.total.withSize(16).withWeight(600).font
                                    color: PosColor.ink
                                }
                                // Centred rather than stretched to the row: the row's
                                // height follows the name's, so the name must not
                                // follow the row's.
                                Text {
                                    id: name
                                    width: parent.width - 52 - 96 - 96
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: modelData.name
                                    textFormat: Text.PlainText
                                    wrapMode: Text.WordWrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    font: PosText.body.withSize(16).font
                                    color: PosColor.ink
                                }
                                Text {
                                    width: 96
                                    height: parent.height
                                    verticalAlignment: Text.AlignVCenter
                                    horizontalAlignment: Text.AlignRight
                                    text: modelData.price
                                    font: PosText.total.withSize(16).withWeight(500).font
                                    color: PosColor.muted
                                }
                                Text {
                                    width: 96
                                    height: parent.height
                                    verticalAlignment: Text.AlignVCenter
                                    horizontalAlignment: Text.AlignRight
                                    text: modelData.total
                                    font: PosText.total.withSize(16).withWeight(700).font
                                    color: PosColor.ink
                                }
                            }
                        }
                    }
                    Item {
                        width: parent.width
                        height: 44
                        Rectangle { width: parent.width; height: 1; color: PosColor.divider }
                        Text {
                            objectName: "left-open-count"
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.controller.itemsSummary
                            font: PosText.label.withLetterSpacing(0.8).withWeight(700).font
                            color: PosColor.muted
                        }
                        Text {
                            objectName: "left-open-total"
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.controller.total
                            font: PosText.total.withSize(22).withWeight(700).font
                            color: PosColor.ink
                        }
                    }
                }

                Row {
                    width: parent.width
                    spacing: 16
                    PosButton {
                        objectName: "left-open-void"
                        kind: "destructive"
                        width: 220
                        height: 77
                        label: "Void sale"
                        action: root.controller.busy ? null : () => root.controller.startVoid()
                    }
                    PosButton {
                        objectName: "left-open-add"
                        width: parent.width - 220 - 16
                        height: 77
                        label: "Add to sale"
                        action: root.controller.busy ? null : () => root.controller.addToSale()
                    }
                }
            }
        }
    }

    // The void view.
    Rectangle {
        objectName: "left-open-void-view"
        visible: root.controller.voidShown
        opacity: root.controller.voidApproving ? 0 : 1
        anchors.centerIn: parent
        width: Math.min(600, root.width - 48)
        height: Math.min(voidColumn.implicitHeight + 56, root.height - 48)
        radius: 20
        color: PosColor.surface

        MouseArea { anchors.fill: parent }

        Column {
            id: voidColumn
            anchors.fill: parent
            anchors.margins: 28
            spacing: 16

            Text {
                text: "Void this sale?"
                font: PosText.h2.font
                color: PosText.h2.color
            }
            Column {
                width: parent.width
                Repeater {
                    model: root.controller.voidFacts
                    Fact {
                        required property var modelData
                        label: modelData.label
                        value: modelData.value
                        key: modelData.key
                    }
                }
            }
            Item {
                width: 1
                height: 56
                visible: root.picker !== null && root.picker.face === ReasonPicker.Loading
            }
            PosLabel {
                visible: root.picker !== null && root.picker.face === ReasonPicker.Chips
                text: "Reason"
            }
            PosReasonChipGrid {
                visible: root.picker !== null && root.picker.face === ReasonPicker.Chips
                width: parent.width
                columns: 2
                chipHeight: 64
                spacing: 12
                fontSize: 18
                keyPrefix: "left-open-void-reason"
                items: root.picker ? root.picker.chips : []
                selected: root.picker && root.picker.chosen !== undefined ? root.picker.chosen : null
                choose: value => { if (value !== null && root.picker) root.picker.choose(value) }
            }
            PosField {
                visible: root.picker !== null && root.picker.face === ReasonPicker.Typed
                width: parent.width
                label: "Reason"
                PosTextInput {
                    objectName: "left-open-void-reason-typed"
                    width: parent.width
                    height: 56
                    maximumLength: 200
                    onTextEdited: if (root.picker) root.picker.typed = text
                    onVisibleChanged: if (visible) forceActiveFocus()
                }
            }
            Row {
                visible: root.picker !== null && root.picker.face === ReasonPicker.Typed
                anchors.right: parent.right
                spacing: 16
                PosButton {
                    objectName: "left-open-void-close"
                    kind: "outline"
                    width: 150
                    height: 72
                    label: "Close"
                    action: () => root.controller.back()
                }
                PosButton {
                    objectName: "left-open-void-confirm"
                    kind: "destructive"
                    width: 220
                    height: 72
                    label: "Void"
                    action: root.picker && root.picker.canConfirm ? () => root.picker.confirmTyped() : null
                }
            }
        }
    }
}
