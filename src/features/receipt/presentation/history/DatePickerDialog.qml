// The date picker: a month calendar, Monday first, with large day cells.
// "Choose" gives the picked day; "Close" and a tap outside give none.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Receipt

Item {
    id: root

    required property DatePickerController controller
    function open() { frame.open() }

    anchors.fill: parent

    PosDialogFrame {
        id: frame
        objectName: "date-picker"
        title: "Date"
        maxWidth: 560
        action: chooseButton
        onClosed: root.controller.dismiss()

        Column {
            id: body
            width: parent.width
            spacing: 12

            readonly property real cellWidth: (width - 6 * 6) / 7
            readonly property real cellHeight: cellWidth / 1.15

            Item {
                width: parent.width
                height: 56

                PosButton {
                    objectName: "date-picker-month-before"
                    anchors.left: parent.left
                    width: 64
                    height: 56
                    kind: "outline"
                    icon: "chevron_left"
                    label: ""
                    action: root.controller.canGoBack ? () => root.controller.shift(-1) : null
                }
                Text {
                    objectName: "date-picker-month"
                    anchors.centerIn: parent
                    text: root.controller.monthTitle
                    textFormat: Text.PlainText
                    font: PosText.h3.font
                    color: PosColor.ink
                }
                PosButton {
                    objectName: "date-picker-month-after"
                    anchors.right: parent.right
                    width: 64
                    height: 56
                    kind: "outline"
                    icon: "chevron_right"
                    label: ""
                    action: root.controller.canGoForward ? () => root.controller.shift(1) : null
                }
            }

            Grid {
                columns: 7
                spacing: 6

                Repeater {
                    model: root.controller.dayNames
                    Text {
                        required property string modelData
                        width: body.cellWidth
                        height: 28
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        text: modelData
                        textFormat: Text.PlainText
                        font.family: PosText.caption.family
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: PosColor.muted
                    }
                }

                Repeater {
                    model: root.controller.cells

                    Rectangle {
                        required property var modelData
                        objectName: modelData.blank ? "" : modelData.key
                        width: body.cellWidth
                        height: body.cellHeight
                        radius: 12
                        color: modelData.blank ? "transparent" : modelData.picked ? PosColor.ink : "transparent"
                        border.width: !modelData.blank && modelData.today && !modelData.picked ? 1 : 0
                        border.color: PosColor.lineStrong
                        Behavior on color { ColorAnimation { duration: 200 } }

                        Text {
                            anchors.centerIn: parent
                            visible: !modelData.blank
                            text: modelData.blank ? "" : modelData.day
                            textFormat: Text.PlainText
                            font.family: PosText.body.family
                            font.pixelSize: 20
                            font.weight: Font.DemiBold
                            color: modelData.blank ? "transparent"
                                   : modelData.picked ? PosColor.onInk
                                   : modelData.enabled ? PosColor.ink : PosColor.disabled
                        }
                        MouseArea {
                            anchors.fill: parent
                            enabled: !modelData.blank && modelData.enabled
                            onClicked: root.controller.pick(modelData.date)
                        }
                    }
                }
            }
        }
    }

    Component {
        id: chooseButton

        PosButton {
            objectName: "date-picker-choose"
            height: 72
            kind: "primary"
            label: "Choose"
            action: () => root.controller.choose()
        }
    }
}
