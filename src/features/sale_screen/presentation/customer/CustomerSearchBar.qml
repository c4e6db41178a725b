// The customer box's search bar: one field for a customer's phone number,
// e-mail or customer number, or a colleague's Staff ID, with a popover of
// who matches under it. Once somebody is on the sale the field gives way to
// a chip naming them, with a button to take them off.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vantrel
import Vantrel.SaleScreen

Item {
    id: bar

    required property CustomerSearchBarController controller
    // The search field, for the screen to know when the customer box has the focus.
    readonly property Item field: field

    implicitHeight: 44 + 16
    implicitWidth: 360

    // A press anywhere outside the field and its popover takes the focus off
    // the field; the press still goes where it was meant.
    function pressedAt(scenePoint) {
        const inField = field.contains(field.mapFromItem(null, scenePoint.x, scenePoint.y))
        const inPopover = popover.visible
                && popoverCard.contains(popoverCard.mapFromItem(null, scenePoint.x, scenePoint.y))
        if (!inField && !inPopover) field.focus = false
    }

    Connections {
        target: bar.controller
        function onTextChanged() { if (field.text !== bar.controller.text) field.text = bar.controller.text }
        function onBlurWanted() { field.focus = false }
    }

    Item {
        parent: bar.Window.contentItem
        anchors.fill: parent
        z: 10000
        visible: field.activeFocus
        enabled: field.activeFocus
        PointHandler {
            onActiveChanged: if (active) bar.pressedAt(point.scenePosition)
        }
    }

    TextField {
        id: field
        objectName: "customer-search-field"
        visible: bar.controller.chipKind === ""
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        height: 44
        leftPadding: 40
        rightPadding: 12
        topPadding: 10
        bottomPadding: 10
        color: PosColor.ink
        font.family: PosText.body.family
        font.pixelSize: 16
        selectByMouse: true
        inputMethodHints: Qt.ImhNoPredictiveText
        EnterKey.type: Qt.EnterKeySearch

        background: Rectangle {
            radius: 10
            color: PosColor.surfaceSoft
            border.width: field.activeFocus ? 2 : 1
            border.color: field.activeFocus ? PosColor.ink : PosColor.line
        }

        onTextEdited: bar.controller.edit(text)
        onActiveFocusChanged: bar.controller.setFocused(activeFocus)
        // Enter and Escape end here: neither reaches the sale screen as a scan.
        Keys.onPressed: function (event) {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                event.accepted = true
                if (!event.isAutoRepeat) bar.controller.submit()
            } else if (event.key === Qt.Key_Escape) {
                event.accepted = true
                bar.controller.escape()
            }
        }

        PosIcon {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            name: "search"
            size: 22
            color: PosColor.muted
        }

        // The hint shrinks to fit a narrow box rather than being cut off.
        Text {
            objectName: "customer-search-hint"
            visible: field.text === ""
            x: field.leftPadding
            width: field.width - field.leftPadding - field.rightPadding
            height: field.height
            verticalAlignment: Text.AlignVCenter
            text: "Customer phone number"
            textFormat: Text.PlainText
            color: PosColor.muted
            font.family: PosText.body.family
            font.pixelSize: 16
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
        }
    }

    T.Popup {
        id: popover
        parent: field
        x: 0
        y: field.height + 4
        width: field.width
        height: popoverCard.implicitHeight
        padding: 0
        modal: false
        focus: false
        closePolicy: T.Popup.NoAutoClose
        visible: bar.controller.popoverShown && field.visible
        background: null

        contentItem: Rectangle {
            id: popoverCard
            objectName: "customer-popover"
            implicitHeight: content.implicitHeight + 16
            radius: 12
            color: PosColor.white
            border.color: PosColor.line
            border.width: 1

            PosShadow {
                anchors.fill: parent
                radius: parent.radius
                elevation: 6
                z: -1
            }

            Column {
                id: content
                x: 8
                y: 8
                width: parent.width - 16

                Text {
                    objectName: bar.controller.popoverKind === "hint" ? "customer-hint"
                              : bar.controller.popoverKind === "searching" ? "customer-searching"
                              : "customer-error"
                    visible: ["hint", "searching", "error"].indexOf(bar.controller.popoverKind) >= 0
                    width: parent.width
                    padding: 10
                    text: bar.controller.popoverText
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font: PosText.muted.font
                    color: bar.controller.popoverKind === "error" ? PosColor.bad : PosColor.muted
                }

                Column {
                    objectName: "no-customer-found"
                    visible: bar.controller.popoverKind === "notFound"
                    width: parent.width
                    spacing: 8
                    padding: 10

                    Text {
                        width: parent.width - 20
                        text: bar.controller.popoverText
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        font: PosText.muted.font
                        color: PosColor.muted
                    }
                    PosButton {
                        objectName: "create-customer"
                        visible: bar.controller.mayAdd
                        height: 44
                        kind: "outline"
                        icon: "person_add"
                        label: "Add new customer"
                        action: () => bar.controller.addNew()
                    }
                }

                Repeater {
                    model: bar.controller.popoverKind === "rows" ? bar.controller.rows : []
                    delegate: Rectangle {
                        id: row
                        required property var modelData
                        required property int index
                        objectName: modelData.key
                        width: content.width
                        height: modelData.note !== "" ? 58 : 46
                        radius: 8
                        color: tap.pressed ? PosColor.sunken : "transparent"

                        PosIcon {
                            id: rowIcon
                            anchors.left: parent.left
                            anchors.leftMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            name: row.modelData.kind === "staff" ? "badge" : "person"
                            size: 22
                            color: PosColor.inkSoft
                        }
                        Column {
                            anchors.left: rowIcon.right
                            anchors.leftMargin: 10
                            anchors.right: points.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2

                            Row {
                                width: parent.width
                                spacing: 8
                                Text {
                                    width: Math.min(implicitWidth, parent.width - rowTags.width - 8)
                                    text: row.modelData.title
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font: PosText.h3.font
                                    color: PosColor.ink
                                }
                                Row {
                                    id: rowTags
                                    spacing: 6
                                    anchors.verticalCenter: parent.verticalCenter
                                    Repeater {
                                        model: row.modelData.tags
                                        PrkBadgeTag {
                                            required property var modelData
                                            badge: modelData.badge
                                            scheme: modelData.scheme
                                        }
                                    }
                                }
                            }
                            Text {
                                visible: row.modelData.note !== ""
                                width: parent.width
                                text: row.modelData.note
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font: PosText.muted.font
                                color: PosColor.muted
                            }
                        }
                        Text {
                            id: points
                            anchors.right: parent.right
                            anchors.rightMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.modelData.points
                            textFormat: Text.PlainText
                            font: PosText.mono().font
                            color: PosColor.inkSoft
                        }
                        // Taps never take the keyboard focus from the field.
                        MouseArea {
                            id: tap
                            anchors.fill: parent
                            onClicked: bar.controller.pickRow(row.index)
                        }
                    }
                }
            }
        }
    }

    // Somebody is on the sale: their chip stands where the field was.
    Rectangle {
        id: chip
        objectName: bar.controller.chipKind !== "" ? bar.controller.chipKind + "-chip" : "customer-chip-none"
        visible: bar.controller.chipKind !== ""
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        height: 44
        radius: 12
        color: PosColor.white
        border.color: PosColor.line
        border.width: 1

        readonly property var tags: bar.controller.chipRevision >= 0 ? bar.controller.chipTags(width) : []
        readonly property string detail: bar.controller.chipRevision >= 0 ? bar.controller.chipDetail(width) : ""

        Row {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.right: closeButton.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            Text {
                id: chipName
                objectName: bar.controller.chipKind + "-name"
                width: Math.min(implicitWidth, parent.width - chipTags.width - parent.spacing
                                - (chip.detail !== "" ? chipDetail.implicitWidth + parent.spacing : 0))
                anchors.verticalCenter: parent.verticalCenter
                text: bar.controller.chipName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: PosText.body.withWeight(700).font
                color: PosColor.ink
            }
            Row {
                id: chipTags
                spacing: 8
                anchors.verticalCenter: parent.verticalCenter
                Repeater {
                    model: chip.tags
                    PrkBadgeTag {
                        required property var modelData
                        badge: modelData.badge
                        scheme: modelData.scheme
                    }
                }
            }
            Text {
                id: chipDetail
                objectName: bar.controller.chipKind === "member" ? "member-points" : "customer-details"
                visible: text !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: chip.detail
                textFormat: Text.PlainText
                font: PosText.mono(PosColor.muted, 12).font
                color: PosColor.muted
            }
        }

        MouseArea {
            id: closeButton
            objectName: "clear-" + bar.controller.chipKind
            visible: bar.controller.chipClosable
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 36
            hoverEnabled: true
            onClicked: bar.controller.takeOff()

            PosIcon {
                anchors.centerIn: parent
                name: "close"
                size: 20
                color: PosColor.inkSoft
            }
            PosToolTip {
                visible: closeButton.containsMouse
                text: bar.controller.chipCloseTip
            }
        }
    }
}
