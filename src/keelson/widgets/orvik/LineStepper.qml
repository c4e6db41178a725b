// One fewer, the quantity, one more. The minus button only acts while the
// line can also take one more. A disabled button still swallows its tap, so
// a tap on it never reaches the row beneath.
import QtQuick
import Vantrel

Row {
    id: stepper

    property string quantity
    property var minusAction: null
    property var plusAction: null
    property font font
    property color color: "#0F1B2E"

    readonly property bool canPlus: typeof plusAction === "function"
    readonly property bool canMinus: canPlus && typeof minusAction === "function"

    spacing: 0

    Repeater {
        model: [
            { id: "minus", icon: "remove", name: "One fewer" },
            { id: "plus", icon: "add", name: "One more" }
        ]
        delegate: Item {
            id: slot
            required property var modelData
            required property int index
            width: index === 0 ? 40 : 40 + 52
            height: 40
            // The quantity sits between the two buttons.
            Text {
                visible: slot.index === 1
                x: 0
                width: 52
                height: 40
                text: stepper.quantity
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font: stepper.font
                color: stepper.color
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
            }
            Rectangle {
                id: button
                readonly property bool acts: slot.modelData.id === "minus" ? stepper.canMinus : stepper.canPlus
                objectName: "line-" + slot.modelData.id
                x: slot.index === 1 ? 52 : 0
                width: 40
                height: 40
                radius: 6
                color: acts ? "#E60012" : "#E4E4E1"
                Accessible.role: Accessible.Button
                Accessible.name: slot.modelData.name
                Accessible.onPressAction: if (button.acts) button.run()

                function run() {
                    if (slot.modelData.id === "minus") stepper.minusAction();
                    else stepper.plusAction();
                }

                PosIcon {
                    anchors.centerIn: parent
                    name: slot.modelData.icon
                    size: 26
                    color: "white"
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: if (button.acts) button.run()
                }
            }
        }
    }
}
