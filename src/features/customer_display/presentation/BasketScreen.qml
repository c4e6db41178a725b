// The sale as the customer follows it: the basket column, with the shop's
// promotion banners beside it or below it when the shop shows them.
import QtQuick
import Vantrel.CustomerDisplay

Item {
    id: screen

    required property CustomerDisplayViewController view

    readonly property string banners: view.banners
    readonly property bool side: banners === "left" || banners === "right"

    BasketColumn {
        id: basket
        view: screen.view
        x: screen.banners === "left" ? screen.width * 0.4 : 0
        width: screen.side ? screen.width * 0.6 : screen.width
        height: screen.banners === "bottom" ? screen.height * 0.62 : screen.height
    }

    SlideshowPlayer {
        objectName: "display-sale-banners"
        visible: screen.banners !== "none"
        show: screen.view.saleSlides
        x: screen.banners === "right" ? screen.width * 0.6 : 0
        y: screen.banners === "bottom" ? basket.height : 0
        width: screen.side ? screen.width * 0.4 : screen.width
        height: screen.banners === "bottom" ? screen.height * 0.38 : screen.height
    }
}
