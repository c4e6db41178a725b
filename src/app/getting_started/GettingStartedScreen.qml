// The screen of the getting-started route: the guide, left with "Skip for now".
import QtQuick
import Vantrel.App

GettingStartedView {
    required property GettingStartedGuide controller
    anchors.fill: parent
    guide: controller
}
