// Wraps the whole till screen and draws the till's own keyboard over its
// bottom edge while a box is being typed into in touch mode. The screen is not
// pushed up: the keyboard's height is published instead, so dialogs rise
// above it and boxes scroll themselves into view.
import QtQuick
import QtQuick.Templates as T
import Vantrel

Item {
    id: host

    // The active layout's input mode: "touch" or "keyboard".
    property string inputMode: "keyboard"
    readonly property bool touch: inputMode === "touch"
    readonly property TouchInputController touchInputController: controller
    default property alias content: holder.data

    TouchInputController {
        id: controller
        width: host.width
        shareHeight: true
        touch: host.touch
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    // A popup of its own in the window's overlay, above every dialog and its
    // shade: keys pressed on it neither close nor block the dialog whose box
    // is being typed into, and it never takes the focus.
    T.Popup {
        id: drawer
        objectName: "touch-drawer"
        parent: T.Overlay.overlay
        z: 1000000
        modal: false
        dim: false
        focus: false
        closePolicy: T.Popup.NoAutoClose
        padding: 0
        background: null
        width: parent ? parent.width : 0
        implicitHeight: panel.implicitHeight
        height: implicitHeight
        // How far the panel still stands below its place while it slides.
        property real slide: 0
        x: 0
        y: (parent ? parent.height : 0) - implicitHeight + slide
        visible: wanted
        enter: Transition {
            NumberAnimation { property: "slide"; from: panel.height; to: 0; duration: 180; easing.type: Easing.OutCubic }
        }
        exit: Transition {
            NumberAnimation { property: "slide"; from: 0; to: panel.height; duration: 180; easing.type: Easing.OutCubic }
        }

        readonly property bool wanted: host.touch && controller.open

        contentItem: Rectangle {
            id: panel
            objectName: "touch-keyboard"
            implicitHeight: column.implicitHeight + 20
            color: PosColor.surface
            border.color: PosColor.line

            // Touching the panel between keys does nothing.
            MouseArea { anchors.fill: parent; preventStealing: true }

            Column {
                id: column
                y: 8
                width: parent.width
                spacing: 4

                Item {
                    visible: !controller.actionPad
                    width: column.width
                    height: visible ? 40 : 0

                    PosButton {
                        objectName: "touch-letters"
                        visible: controller.numbers && controller.target !== null && !controller.target.numeric
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        height: 36
                        kind: "outline"
                        label: "ABC"
                        action: () => controller.toggleNumbers()
                    }
                    PosButton {
                        objectName: "touch-hide"
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        height: 36
                        kind: "outline"
                        icon: "keyboard_hide"
                        label: ""
                        Accessible.name: "Hide the keyboard"
                        action: () => controller.hide()
                    }
                }

                Loader {
                    anchors.horizontalCenter: parent.horizontalCenter
                    sourceComponent: !drawer.wanted ? null
                                     : controller.actionPad ? actionPad
                                     : controller.numbers ? numberPad : letters
                }
            }
        }

        // Once laid out, the panel's height is what dialogs make room for.
        function measure() { controller.measured(drawer.wanted ? panel.height : 0) }
        onWantedChanged: Qt.callLater(measure)
        Connections {
            target: panel
            function onHeightChanged() { Qt.callLater(drawer.measure) }
        }
    }

    Component {
        id: numberPad
        PosNumberPad {
            readonly property var target: controller.target
            width: Math.min(480, host.width - 24)
            typeAction: text => controller.type(text)
            backspaceAction: () => controller.backspace()
            clearAction: () => controller.clear()
            enterAction: () => controller.enter()
            enterLabel: target ? target.enterLabel : "Done"
            leftKey: !target ? "" : target.numeric ? target.leftKey : "-"
            rightKey: !target || target.numeric ? "" : "."
        }
    }

    Component {
        id: letters
        PosKeyboard {
            readonly property var target: controller.target
            width: Math.min(1040, host.width - 24)
            typeAction: text => controller.type(text)
            backspaceAction: () => controller.backspace()
            enterAction: () => controller.enter()
            numbersAction: () => controller.toggleNumbers()
            enterLabel: target ? target.enterLabel : "Done"
            autoCapitalise: target ? target.capitalise : false
            lettersOff: target ? target.digitsOnly : false
            capsOnly: target ? target.upper : false
            textBefore: controller.textBefore
        }
    }

    Component {
        id: actionPad
        PosActionPad {
            readonly property var target: controller.target
            width: Math.min(560, host.width - 24)
            typeAction: text => controller.type(text)
            backspaceAction: () => controller.backspace()
            tall: target ? target.tall : PosActionPadLogic.padKey("Done", "go", true, false)
            tallAction: () => controller.tall()
            doneAction: () => controller.hide()
            extraKey: target ? target.leftKey : ""
        }
    }
}
