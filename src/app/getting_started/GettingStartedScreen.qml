// The screen of the getting-started route: the guide, left with "Skip for now".
import QtQuick
import Vantrel.App

GettingStartedView {
    anchors.fill: parent
}
