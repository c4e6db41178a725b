// The screen the till shows while it has no open shift, or while an open
// shift waits for its float count after an X: count the float and open (or
// reopen) the till. It never moves on by itself.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Shift

Item {
    id: root

    required property OpenTillController controller

    implicitWidth: 1440
    implicitHeight: 900

    Component.onCompleted: root.controller.attach(root)

    Connections {
        target: root.controller
        function onToast(message, kind) { Toasts.show(root, message, kind, true) }
        function onQuestionChanged() {
            if (root.controller.overFloatAsked) overFloat.open()
            else overFloat.close()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: PosColor.canvas
    }

    // A tap outside the counting control settles the field being keyed.
    MouseArea {
        anchors.fill: parent
        onClicked: if (root.controller.counter) root.controller.counter.settle()
    }

    BusyIndicator {
        objectName: "opening-till"
        anchors.centerIn: parent
        visible: root.controller.waiting
        running: visible
    }

    Flickable {
        anchors.fill: parent
        visible: !root.controller.waiting
        contentWidth: width
        contentHeight: Math.max(height, card.height + 48)
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height

        Rectangle {
            id: card
            objectName: "open-till-card"
            width: Math.min(root.controller.cardWidth, root.width - 48)
            height: content.implicitHeight + 64
            x: (parent.width - width) / 2
            y: Math.max(24, (root.height - height) / 2)
            radius: 24
            color: PosColor.surface
            border.color: PosColor.line
            border.width: 1

            MouseArea {
                anchors.fill: parent
                onClicked: if (root.controller.counter) root.controller.counter.settle()
            }

            Column {
                id: content
                x: 32
                y: 32
                width: card.width - 64
                spacing: 16

                Column {
                    width: content.width
                    spacing: 4

                    Text {
                        objectName: "open-till-title"
                        width: parent.width
                        text: root.controller.title
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: PosText.h1.font
                        color: PosText.h1.color
                    }

                    Text {
                        objectName: "open-till-place"
                        width: parent.width
                        text: root.controller.place
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: PosText.muted.font
                        color: PosText.muted.color
                    }
                }

                PosNote {
                    objectName: "z-done-today"
                    width: content.width
                    visible: root.controller.zDoneToday
                    icon: "task_alt"
                    text: "The Z report for the last shift is done."
                }

                Item {
                    width: content.width
                    height: 120
                    visible: root.controller.floatCounted && root.controller.counter === null

                    BusyIndicator {
                        anchors.centerIn: parent
                        running: parent.visible
                    }
                }

                DenominationFields {
                    objectName: "float-count"
                    visible: root.controller.floatCounted && root.controller.counter !== null
                    width: Math.min(930, content.width)
                    anchors.horizontalCenter: parent.horizontalCenter
                    counter: root.controller.counter
                    footer: Component {
                        CashTotalBox {
                            width: 440
                            label: "Float in the drawer"
                            amountText: root.controller.counter ? root.controller.counter.totalText : ""
                            amountKey: "float-amount"
                        }
                    }
                }

                Row {
                    anchors.right: parent.right
                    spacing: 12

                    OpenDrawerButton {
                        objectName: "open-drawer-counting"
                        visible: root.controller.showsOpenDrawer
                        action: root.controller.canOpenDrawer ? () => root.controller.openDrawer() : null
                    }

                    PosButton {
                        objectName: "open-till-exit-training"
                        visible: root.controller.inTraining
                        height: 72
                        kind: "outline"
                        label: "Exit training"
                        action: root.controller.busy ? null : () => root.controller.exitTraining()
                    }

                    PosButton {
                        objectName: "open-till"
                        height: 72
                        width: Math.max(implicitWidth, 220)
                        kind: "success"
                        icon: root.controller.mainIcon
                        label: root.controller.mainLabel
                        action: root.controller.mainEnabled ? () => root.controller.openTill() : null
                    }
                }
            }
        }
    }

    PosDialogFrame {
        id: overFloat
        objectName: "over-float"
        title: "More than your till float"
        maxWidth: 560
        showClose: false
        closePolicy: Popup.NoAutoClose

        Column {
            width: parent.width
            spacing: 20

            Text {
                objectName: "over-float-text"
                width: parent.width
                text: root.controller.overFloatText + "\nAre you sure you want to enter this?"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: PosText.body.font
                lineHeightMode: Text.FixedHeight
                lineHeight: PosText.linePixels(font, PosText.body.lineHeight)
                color: PosText.body.color
            }

            Row {
                anchors.right: parent.right
                spacing: 12

                PosButton {
                    objectName: "over-float-no"
                    width: 150
                    height: 64
                    kind: "outline"
                    label: "No"
                    action: () => root.controller.answerOverFloat(false)
                }

                PosButton {
                    objectName: "over-float-yes"
                    width: 150
                    height: 64
                    kind: "primary"
                    label: "Yes"
                    action: () => root.controller.answerOverFloat(true)
                }
            }
        }
    }

    Loader {
        active: root.controller.noFloatPicker !== null
        anchors.fill: parent
        sourceComponent: ReasonDialog {
            controller: root.controller.noFloatPicker
        }
        onLoaded: item.open()
    }
}
