// The ID check asked before an age-restricted item joins the sale: what is
// being checked, the born-by lines, and one tap per outcome. The first tap
// decides; nothing else closes it.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Item {
    id: dialog

    required property AgeCheckPrompt prompt
    // Keys while the check is up: they never reach the product box.
    property var keyAction: null

    visible: prompt.shown
    z: 100
    onVisibleChanged: if (visible) forceActiveFocus()

    Keys.onPressed: function (event) {
        const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
        if (!event.isAutoRepeat && typeof dialog.keyAction === "function") dialog.keyAction(event.text, enter)
        event.accepted = true
    }

    // Taps outside the card do nothing, and nothing under it takes them.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: function (mouse) { mouse.accepted = true }
        onWheel: function (wheel) { wheel.accepted = true }
    }

    Rectangle {
        anchors.fill: parent
        color: "#99101828"
    }

    component Pill: Rectangle {
        id: pill
        property string tag
        property string name
        property bool tobacco: false
        property bool cleared: false
        property string status
        property string tagKey: ""
        property string nameKey: ""
        height: 40
        width: pillRow.implicitWidth + 24
        radius: 20
        color: PosColor.surfaceSoft
        border.color: PosColor.line

        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 8

            Text {
                objectName: pill.tagKey
                anchors.verticalCenter: parent.verticalCenter
                text: pill.tag
                textFormat: Text.PlainText
                color: pill.tobacco ? PosColor.amberInk : PosColor.bad
                font.family: PosText.body.family
                font.pixelSize: 13
                font.weight: Font.Bold
            }
            Text {
                objectName: pill.nameKey
                anchors.verticalCenter: parent.verticalCenter
                text: pill.name
                textFormat: Text.PlainText
                color: PosColor.ink
                font.family: PosText.body.family
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            PosIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: pill.cleared
                name: "check"
                size: 18
                color: PosColor.good
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: pill.status
                textFormat: Text.PlainText
                color: pill.cleared ? PosColor.good : PosColor.inkSoft
                font.family: PosText.body.family
                font.pixelSize: 14
            }
        }
    }

    component ChipColumn: Rectangle {
        id: column
        property string title
        property string note: ""
        property string noteKey: ""
        property color tone
        property var chips: []
        readonly property real slot: 58
        radius: 16
        color: PosColor.white
        border.color: Qt.lighter(tone, 1.6)
        border.width: 1.5
        property real sharedHeight: 0
        implicitHeight: inner.implicitHeight + 32
        height: Math.max(implicitHeight, sharedHeight)

        Column {
            id: inner
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 8

            Text {
                text: column.title
                textFormat: Text.PlainText
                color: column.tone
                font.family: PosText.body.family
                font.pixelSize: 18
                font.weight: Font.Bold
            }
            Text {
                objectName: column.noteKey
                width: parent.width
                visible: column.note !== ""
                text: column.note
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: PosColor.inkSoft
                font.family: PosText.body.family
                font.pixelSize: 13
            }
            Column {
                width: parent.width
                height: 6 * column.slot
                spacing: 0

                Repeater {
                    model: column.chips
                    delegate: Item {
                        id: chipSlot
                        required property var modelData
                        readonly property bool decided: dialog.prompt.decided === modelData.key
                        width: parent.width
                        height: column.slot

                        Rectangle {
                            objectName: chipSlot.modelData.key
                            anchors.fill: parent
                            anchors.margins: 4
                            radius: 12
                            color: chipSlot.decided ? column.tone : (touch.pressed ? Qt.lighter(column.tone, 1.9) : PosColor.white)
                            border.color: column.tone
                            border.width: 1.5

                            Text {
                                anchors.centerIn: parent
                                width: parent.width - 16
                                horizontalAlignment: Text.AlignHCenter
                                text: chipSlot.modelData.label
                                textFormat: Text.PlainText
                                fontSizeMode: Text.HorizontalFit
                                minimumPixelSize: 12
                                color: chipSlot.decided ? PosColor.white : PosColor.ink
                                font.family: PosText.body.family
                                font.pixelSize: 17
                                font.weight: Font.DemiBold
                            }

                            // A finger that drifts a little off the chip still counts.
                            MouseArea {
                                id: touch
                                anchors.fill: parent
                                anchors.margins: -24
                                onReleased: function (mouse) {
                                    if (mouse.x >= 0 && mouse.y >= 0 && mouse.x <= width && mouse.y <= height)
                                        dialog.prompt.decide(chipSlot.modelData.key)
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: card
        objectName: "age-check-dialog"
        width: Math.min(1120, dialog.width - 48)
        height: Math.min(content.implicitHeight + 48, dialog.height - 48)
        anchors.centerIn: parent
        radius: 24
        color: PosColor.surface

        Column {
            id: content
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 14

            Flow {
                width: parent.width
                spacing: 8

                Text {
                    height: 40
                    verticalAlignment: Text.AlignVCenter
                    text: "Checking"
                    textFormat: Text.PlainText
                    color: PosColor.inkSoft
                    font.family: PosText.body.family
                    font.pixelSize: 15
                }
                Pill {
                    tag: dialog.prompt.tag
                    name: dialog.prompt.productName
                    tobacco: dialog.prompt.tagIsTobacco
                    status: dialog.prompt.status
                    tagKey: "age-pill-tag"
                    nameKey: "age-pill-name"
                }
                Repeater {
                    model: dialog.prompt.others
                    delegate: Pill {
                        required property var modelData
                        tag: modelData.tag
                        name: modelData.name
                        tobacco: modelData.tobacco
                        status: modelData.status
                        cleared: true
                    }
                }
            }

            Text {
                objectName: "age-heading"
                width: parent.width
                text: dialog.prompt.heading
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: PosColor.ink
                font.family: PosText.h1.family
                font.pixelSize: 30
                font.weight: Font.Bold
            }

            Text {
                objectName: "age-born-note"
                width: parent.width
                visible: dialog.prompt.bornBan
                text: dialog.prompt.bornNote
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: PosColor.amberInk
                font.family: PosText.body.family
                font.pixelSize: 15
            }

            Text {
                objectName: "age-date-line"
                width: parent.width
                text: dialog.prompt.dateLines
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: PosColor.ink
                font.family: PosText.mono().family
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }

            Row {
                id: columns
                width: parent.width
                spacing: 16
                readonly property int count: dialog.prompt.bornBan ? 3 : 2
                readonly property real columnWidth: (width - (count - 1) * spacing) / count
                readonly property real tallest: Math.max(verified.implicitHeight,
                                                         bornLater.visible ? bornLater.implicitHeight : 0,
                                                         refused.implicitHeight)

                ChipColumn {
                    id: verified
                    width: columns.columnWidth
                    sharedHeight: columns.tallest
                    title: "Verified"
                    tone: PosColor.good
                    chips: dialog.prompt.verifiedChips
                }
                ChipColumn {
                    id: bornLater
                    width: columns.columnWidth
                    sharedHeight: columns.tallest
                    visible: dialog.prompt.bornBan
                    title: "Born 2009 or later, 18+"
                    note: "Tobacco refused. Alcohol and the rest can be sold."
                    noteKey: "born-later-note"
                    tone: PosColor.amberInk
                    chips: dialog.prompt.bornLaterChips
                }
                ChipColumn {
                    id: refused
                    width: columns.columnWidth
                    sharedHeight: columns.tallest
                    title: "Not verified"
                    tone: PosColor.bad
                    chips: dialog.prompt.refusalChips
                }
            }
        }
    }
}
