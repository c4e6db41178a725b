// Plays a list of slides one after another, with the change the shop chose
// (a cross-fade, a slide from the right, or none). With no slide to show it
// shows the logo screen.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel.CustomerDisplay

Item {
    id: player

    property SlideshowController show
    readonly property string slideKey: show ? show.slideKey : ""
    readonly property string animation: show ? show.animation : "none"

    clip: true

    LogoScreen {
        anchors.fill: parent
        visible: !player.show || !player.show.hasSlide
        text: "Your logo"
    }

    StackView {
        id: stack
        anchors.fill: parent
        visible: player.show !== null && player.show.hasSlide

        replaceEnter: Transition {
            enabled: player.animation !== "none"
            NumberAnimation {
                property: player.animation === "slide" ? "x" : "opacity"
                from: player.animation === "slide" ? stack.width : 0
                to: player.animation === "slide" ? 0 : 1
                duration: player.animation === "slide" ? 500 : 600
            }
        }
        replaceExit: Transition {
            enabled: player.animation !== "none"
            NumberAnimation {
                property: player.animation === "slide" ? "x" : "opacity"
                from: player.animation === "slide" ? 0 : 1
                to: player.animation === "slide" ? -stack.width : 0
                duration: player.animation === "slide" ? 500 : 600
            }
        }
    }

    Component {
        id: slideView
        SlideView {}
    }

    function showCurrent() {
        if (!show || !show.hasSlide) {
            stack.clear();
            return;
        }
        const properties = {facts: show.slide, slideKey: show.slideKey, show: show};
        if (stack.depth === 0)
            stack.push(slideView, properties, StackView.Immediate);
        else
            stack.replace(slideView, properties, animation === "none" ? StackView.Immediate : StackView.Transition);
    }

    onSlideKeyChanged: showCurrent()
    onShowChanged: showCurrent()
    // The first slides to arrive, or the last to go, change no position: the
    // player starts or clears itself then too.
    Connections {
        target: player.show
        function onSlideChanged() {
            if ((stack.depth === 0) === player.show.hasSlide)
                player.showCurrent();
        }
    }
    Component.onCompleted: showCurrent()
}
