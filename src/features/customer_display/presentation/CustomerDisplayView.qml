// The screen for one message, on the display stage under the shop's colour:
// the basket, the thank-you screen, or the idle slides or the shop's name.
// A change of screen replaces it rather than updating it.
import QtQuick
import Vantrel
import Vantrel.CustomerDisplay

DisplayStage {
    id: stage

    required property CustomerDisplayViewController view

    Loader {
        id: screen
        anchors.fill: parent
        objectName: stage.view.screen
        sourceComponent: stage.view.screen === "display-sale" ? saleScreen
                         : stage.view.screen === "display-thanks" ? thanksScreen
                         : idleScreen
    }

    Component {
        id: saleScreen
        BasketScreen {
            view: stage.view
        }
    }

    Component {
        id: thanksScreen
        ThanksScreen {
            view: stage.view
        }
    }

    Component {
        id: idleScreen
        Item {
            LogoScreen {
                anchors.fill: parent
                visible: stage.view.idleLogo
                text: stage.view.businessName
            }
            SlideshowPlayer {
                anchors.fill: parent
                visible: !stage.view.idleLogo
                show: stage.view.idleSlides
            }
        }
    }
}
