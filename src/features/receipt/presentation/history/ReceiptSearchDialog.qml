// "Receipt search": the form (by receipt number, or by day, time and
// amount), then the sales found. A tap outside does not close it.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Receipt

Item {
    id: root

    required property ReceiptSearchController controller
    function open() { frame.open() }

    anchors.fill: parent
    Component.onCompleted: root.controller.view = root

    Connections {
        target: root.controller
        function onFocusNumber() { Qt.callLater(() => numberField.forceActiveFocus()) }
    }

    component Caption: Text {
        textFormat: Text.PlainText
        font: PosText.label.font
        color: PosText.label.color
    }

    component Tag: Rectangle {
        property alias text: tagText.text
        width: tagText.implicitWidth + 20
        height: 32
        radius: 16
        color: PosColor.sunken

        Text {
            id: tagText
            anchors.centerIn: parent
            textFormat: Text.PlainText
            font.family: PosText.caption.family
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: PosColor.muted
        }
    }

    component PickBox: Rectangle {
        id: box
        property string icon
        property string text
        property var action: null
        property Component trailing: null
        height: 56
        radius: 10
        color: PosColor.surface
        border.width: 1
        border.color: PosColor.lineStrong

        PosIcon {
            id: boxIcon
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            name: box.icon
            size: 24
            color: PosColor.muted
        }
        Text {
            anchors.left: boxIcon.right
            anchors.leftMargin: 10
            anchors.right: trailingHolder.left
            anchors.verticalCenter: parent.verticalCenter
            text: box.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: PosText.body.font
            color: PosColor.ink
        }
        MouseArea {
            anchors.fill: parent
            onClicked: if (box.action) box.action()
        }
        Loader {
            id: trailingHolder
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: item ? item.implicitWidth : 0
            sourceComponent: box.trailing
        }
    }

    PosDialogFrame {
        id: frame
        objectName: "find-receipt"
        title: "Receipt search"
        maxWidth: 980
        closePolicy: Popup.NoAutoClose
        action: root.controller.showingResults ? null : searchButton
        onClosed: root.controller.dismiss()

        Item {
            objectName: "find-receipt-body"
            width: parent.width
            height: root.controller.showingResults ? 540 : Math.max(258, form.implicitHeight)

            Column {
                id: form
                width: parent.width
                visible: !root.controller.showingResults
                spacing: 20

                Row {
                    spacing: 12

                    PosChoiceChip {
                        objectName: "find-receipt-by-number"
                        width: 210
                        height: 52
                        label: "Receipt number"
                        selected: root.controller.way === ReceiptSearchController.Number
                        action: () => root.controller.chooseWay(ReceiptSearchController.Number)
                    }
                    PosChoiceChip {
                        objectName: "find-receipt-by-date"
                        width: 210
                        height: 52
                        label: "Date and time"
                        selected: root.controller.way === ReceiptSearchController.Date
                        action: () => root.controller.chooseWay(ReceiptSearchController.Date)
                    }
                }

                Column {
                    objectName: "find-receipt-number-form"
                    width: parent.width
                    visible: root.controller.way === ReceiptSearchController.Number
                    spacing: 10

                    Caption { text: "Receipt number" }

                    PosTextInput {
                        id: numberField
                        objectName: "find-receipt-number"
                        width: parent.width
                        height: 64
                        text: root.controller.numberText
                        font: PosText.mono(PosColor.ink, 26, Font.DemiBold).font
                        inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                        EnterKey.type: Qt.EnterKeySearch
                        focus: visible
                        onTextEdited: root.controller.numberText = text
                        onAccepted: root.controller.searchNumber()
                        Component.onCompleted: if (visible) forceActiveFocus()
                    }
                }

                Column {
                    objectName: "find-receipt-date-form"
                    width: parent.width
                    visible: root.controller.way === ReceiptSearchController.Date
                    spacing: 16

                    Column {
                        width: parent.width
                        spacing: 10

                        Caption { text: "Date" }

                        Row {
                            spacing: 10

                            PosButton {
                                objectName: "find-receipt-day-before"
                                width: 64
                                height: 56
                                kind: "outline"
                                icon: "chevron_left"
                                label: ""
                                action: () => root.controller.dayBefore()
                            }
                            PickBox {
                                objectName: "find-receipt-day"
                                width: 420
                                icon: "calendar_today"
                                text: root.controller.dayLabel
                                action: () => root.controller.openDatePicker()
                            }
                            PosButton {
                                objectName: "find-receipt-day-after"
                                width: 64
                                height: 56
                                kind: "outline"
                                icon: "chevron_right"
                                label: ""
                                action: root.controller.canDayAfter ? () => root.controller.dayAfter() : null
                            }
                        }
                    }

                    Row {
                        width: parent.width
                        spacing: 24

                        Column {
                            spacing: 10

                            Caption { text: "Time" }

                            PickBox {
                                objectName: "find-receipt-time"
                                width: 300
                                icon: "schedule"
                                text: root.controller.timeText
                                action: () => root.controller.openTimePicker()
                                trailing: root.controller.timeText !== "" ? clearTime : null
                            }
                        }

                        Column {
                            spacing: 10

                            Caption { text: "Amount" }

                            PosTextInput {
                                id: amountField
                                objectName: "find-receipt-amount"
                                width: 300
                                height: 56
                                text: root.controller.amountText
                                font: PosText.mono(PosColor.ink, 22, Font.DemiBold).font
                                inputMethodHints: Qt.ImhDigitsOnly
                                EnterKey.type: Qt.EnterKeySearch
                                onTextChanged: root.controller.amountText = text
                                onAccepted: root.controller.searchDay()

                                ImpliedDecimalFormatter { target: amountField }
                            }
                        }
                    }
                }
            }

            Item {
                id: results
                anchors.fill: parent
                visible: root.controller.showingResults

                Item {
                    id: topRow
                    width: parent.width
                    height: 52

                    Flow {
                        objectName: "find-receipt-tags"
                        anchors.left: parent.left
                        anchors.right: changeButton.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8

                        Repeater {
                            model: root.controller.tags
                            Tag {
                                required property string modelData
                                text: modelData
                            }
                        }
                    }

                    PosButton {
                        id: changeButton
                        objectName: "find-receipt-change"
                        anchors.right: parent.right
                        height: 52
                        kind: "outline"
                        label: "Change search"
                        action: () => root.controller.changeSearch()
                    }
                }

                Item {
                    anchors.top: topRow.bottom
                    anchors.topMargin: 12
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom

                    BusyIndicator {
                        anchors.centerIn: parent
                        running: root.controller.resultFace === ReceiptSearchController.Loading
                        visible: running
                    }

                    PosNote {
                        objectName: "find-receipt-failure"
                        width: parent.width
                        visible: root.controller.resultFace === ReceiptSearchController.Failed
                        failure: true
                        text: root.controller.failure
                    }

                    PosEmptyState {
                        objectName: "find-receipt-empty"
                        anchors.fill: parent
                        visible: root.controller.resultFace === ReceiptSearchController.Empty
                        icon: "receipt_long"
                        title: "No sales found"
                        message: root.controller.emptyText
                    }

                    ListView {
                        id: list
                        objectName: "find-receipt-list"
                        anchors.fill: parent
                        visible: root.controller.resultFace === ReceiptSearchController.List
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        model: root.controller.rows
                        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                        header: Row {
                            height: 36
                            width: list.width
                            Repeater {
                                model: [["TIME", 150], ["RECEIPT", 300], ["TILL", 130], ["ITEMS", 150], ["TOTAL", list.width - 730]]
                                Text {
                                    required property var modelData
                                    width: modelData[1]
                                    height: 36
                                    verticalAlignment: Text.AlignVCenter
                                    horizontalAlignment: modelData[0] === "TOTAL" ? Text.AlignRight : Text.AlignLeft
                                    text: modelData[0]
                                    textFormat: Text.PlainText
                                    font.family: PosText.caption.family
                                    font.pixelSize: 13
                                    font.weight: Font.DemiBold
                                    font.letterSpacing: 0.8
                                    color: PosColor.muted
                                }
                            }
                        }

                        delegate: Rectangle {
                            required property var modelData
                            objectName: modelData.key
                            width: list.width
                            height: 64
                            color: rowArea.pressed ? PosColor.sunken : "transparent"

                            Rectangle {
                                anchors.top: parent.top
                                width: parent.width
                                height: 1
                                color: PosColor.divider
                            }

                            Row {
                                anchors.verticalCenter: parent.verticalCenter
                                Text {
                                    width: 150
                                    text: modelData.time
                                    textFormat: Text.PlainText
                                    font: PosText.body.font
                                    color: PosColor.ink
                                }
                                Text {
                                    width: 300
                                    text: modelData.receipt
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font: PosText.mono(PosColor.ink, 17, Font.DemiBold).font
                                    color: PosColor.ink
                                }
                                Text {
                                    width: 130
                                    text: modelData.till
                                    textFormat: Text.PlainText
                                    font: PosText.body.font
                                    color: PosColor.muted
                                }
                                Text {
                                    width: 150
                                    text: modelData.items
                                    textFormat: Text.PlainText
                                    font: PosText.body.font
                                    color: PosColor.muted
                                }
                                Item {
                                    width: list.width - 730
                                    height: 30
                                    Text {
                                        objectName: "find-receipt-voided"
                                        anchors.left: parent.left
                                        anchors.verticalCenter: parent.verticalCenter
                                        visible: modelData.voided
                                        text: "Voided"
                                        textFormat: Text.PlainText
                                        font.family: PosText.body.family
                                        font.pixelSize: 15
                                        font.weight: Font.DemiBold
                                        color: PosColor.bad
                                    }
                                    Text {
                                        anchors.right: parent.right
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: modelData.total
                                        textFormat: Text.PlainText
                                        font: PosText.mono(PosColor.ink, 20, Font.Bold).font
                                        color: PosColor.ink
                                    }
                                }
                            }

                            MouseArea {
                                id: rowArea
                                anchors.fill: parent
                                onClicked: root.controller.openSale(modelData.id)
                            }
                        }

                        footer: Item {
                            width: list.width
                            height: root.controller.canShowMore ? 72 : 0
                            visible: root.controller.canShowMore

                            PosButton {
                                objectName: "find-receipt-more"
                                anchors.centerIn: parent
                                height: 56
                                kind: "outline"
                                label: "Show more"
                                action: () => root.controller.showMore()
                            }
                        }
                    }

                    ArrowKeyScroll {
                        target: list
                        step: 72
                    }
                }
            }
        }
    }

    Component {
        id: searchButton

        PosButton {
            objectName: "find-receipt-search"
            height: 72
            kind: "primary"
            icon: "search"
            label: "Search"
            action: () => root.controller.search()
        }
    }

    Component {
        id: clearTime

        ToolButton {
            objectName: "find-receipt-time-clear"
            implicitWidth: 44
            implicitHeight: 44
            ToolTip.text: "Clear time"
            ToolTip.visible: hovered
            onClicked: root.controller.clearTime()
            contentItem: PosIcon {
                name: "close"
                size: 20
                color: PosColor.muted
            }
            background: Item {}
        }
    }
}
