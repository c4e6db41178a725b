// A promotion slide: its background colour over the whole slide and the deal
// poster on it, upright in a narrow banner and wide on a full screen.
import QtQuick
import Vantrel.CustomerDisplay

Item {
    id: preview

    // The slide's template (the member or its key) and its template data
    // (as the slide holds them, or in their JSON form).
    property var template
    property var data
    property color background: "#F4EFE6"

    // The poster is placed through `children`: `data`, the usual home of an
    // item's children, holds the template data here.
    children: [
        Rectangle {
            objectName: "deal-background"
            anchors.fill: parent
            color: preview.background

            FlatDeal {
                anchors.fill: parent
                template: preview.template
                templateData: preview.data
                background: preview.background
                narrow: DealLayout.narrow(preview.width, preview.height)
            }
        }
    ]
}
