// The time picker: wheels for the hour, the minute and AM or PM over a band
// that marks the chosen row. Tapping an item turns its wheel to it; so does
// dragging. "Choose" gives the time shown; "Close" and a tap outside give none.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Receipt

Item {
    id: root

    required property TimePickerController controller
    function open() { frame.open() }

    anchors.fill: parent

    component Wheel: Tumbler {
        id: wheel
        property string name
        property int turned: 0
        readonly property int items: model.length
        readonly property int shownIndex: ((turned % items) + items) % items
        height: 280
        visibleItemCount: 5
        currentIndex: shownIndex
        onMovingChanged: {
            if (moving) return
            // A drag leaves the wheel on an item: keep the turn it made.
            const step = ((currentIndex - shownIndex) % items + items) % items
            const delta = !wrap ? currentIndex - shownIndex : step > Math.floor(items / 2) ? step - items : step
            if (delta !== 0) root.controller.turnTo(name, turned + delta)
        }
        delegate: Component {
            Text {
                required property var modelData
                required property int index
                text: modelData
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font: PosText.mono(PosColor.ink, 30, Font.DemiBold).font
                color: PosColor.ink
                opacity: 1.0 - Math.abs(Tumbler.displacement) / (wheel.visibleItemCount / 2 + 0.5)
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.controller.jump(wheel.name, index)
                }
            }
        }
        background: Item {}
    }

    PosDialogFrame {
        id: frame
        objectName: "time-picker"
        title: "Time"
        maxWidth: 480
        action: chooseButton
        onClosed: root.controller.dismiss()

        Item {
            width: parent.width
            height: 280

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: 56
                radius: 12
                color: PosColor.sunken
            }

            Row {
                anchors.fill: parent

                Wheel {
                    objectName: "time-picker-hour"
                    width: parent.width / 3
                    name: "hour"
                    model: root.controller.hourItems
                    turned: root.controller.hour
                }
                Wheel {
                    objectName: "time-picker-minute"
                    width: parent.width / 3
                    name: "minute"
                    model: root.controller.minuteItems
                    turned: root.controller.minute
                }
                Wheel {
                    objectName: "time-picker-period"
                    width: parent.width / 3
                    name: "period"
                    wrap: false
                    model: root.controller.periodItems
                    turned: root.controller.period
                }
            }
        }
    }

    Component {
        id: chooseButton

        PosButton {
            objectName: "time-picker-choose"
            height: 72
            kind: "primary"
            label: "Choose"
            action: () => root.controller.choose()
        }
    }
}
