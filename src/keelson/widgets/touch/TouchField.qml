// Makes a text box type through the till's own keyboard when the screen is in
// touch mode: placed inside the box, it opens the keyboard when the box is
// tapped, makes the box the keyboard's target while it has the focus, and
// brings it to the middle of its list once the keyboard stands. Elsewhere
// the box is an ordinary text box.
import QtQuick
import Vantrel

Item {
    id: touchField

    // The box: by default the item this sits in.
    property Item box: parent
    property bool numeric: false
    property bool digitsOnly: false
    property bool capitalise: false
    property bool upper: false
    // Never opens the keyboard and never becomes its target.
    property bool guarded: false
    // False: neither a tap nor the focus brings the keyboard to this box; its
    // owner opens it with `open()` once it may (after asking an approval).
    property bool opensOnTap: true
    property string enterLabel: "Done"
    property string leftKey
    // A padKey value for the action pad's tall key; null for none.
    property var tall: null
    property var tallAction: null
    property var formatters: null
    property int maxLength: 0

    // The new text after every keyboard edit, and the text on enter.
    signal changed(string text)
    signal submitted(string text)

    property TouchInputController controller: null
    readonly property bool touch: controller !== null && controller.touch

    anchors.fill: box

    // A dialog is made before it is placed in the window, when no keyboard
    // can be found for it yet: the box looks again once it is used.
    function resolve() {
        if (!controller) controller = TouchInput.maybeOf(touchField.box)
    }

    function tap() {
        if (opensOnTap) open()
    }

    function open() {
        resolve()
        if (touch && !guarded) controller.show(target)
    }

    TouchTarget {
        id: target
        editor: touchField.box
        numeric: touchField.numeric
        digitsOnly: touchField.digitsOnly
        capitalise: touchField.capitalise
        upper: touchField.upper
        enterLabel: touchField.enterLabel
        leftKey: touchField.leftKey
        tall: touchField.tall
        tallAction: touchField.tallAction
        formatters: touchField.formatters
        maxLength: touchField.maxLength
        onEdited: text => touchField.changed(text)
        onSubmitted: text => touchField.submitted(text)
        onRevealDue: {
            if (touchField.box && touchField.box.activeFocus && touchField.controller
                    && touchField.controller.height !== 0)
                ScrollIntoView.revealInMiddle(touchField.box)
        }
    }

    // A tap on the box (after the box has taken the focus from it).
    Connections {
        target: touchField.box
        ignoreUnknownSignals: true
        function onReleased() { touchField.tap() }
    }

    Connections {
        target: touchField.box
        function onActiveFocusChanged() {
            touchField.resolve();
            if (!touchField.controller) return;
            if (touchField.box.activeFocus && !touchField.guarded && touchField.opensOnTap) {
                touchField.controller.focused(target);
                target.revealSoon();
            } else {
                touchField.controller.unfocused(target);
            }
        }
    }

    Connections {
        target: touchField.controller
        function onHeightChanged() {
            if (touchField.box && touchField.box.activeFocus) target.revealSoon()
        }
    }

    Component.onCompleted: resolve()
    Component.onDestruction: {
        target.cancelReveal();
        if (controller) controller.unfocused(target, true);
    }
}
