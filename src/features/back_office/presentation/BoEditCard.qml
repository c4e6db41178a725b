// The card of an edit page: its children stacked, each the card's width.
import QtQuick
import Vantrel

Flickable {
    id: view

    default property alias content: stackColumn.data

    contentWidth: width
    contentHeight: card.height
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Rectangle {
        id: card
        width: Math.min(640, view.width)
        x: (view.width - width) / 2
        height: stackColumn.height + 48
        color: PosColor.surface
        radius: 14
        border.width: 1.5
        border.color: PosColor.line

        Column {
            id: stackColumn
            x: 24
            y: 24
            width: card.width - 48
            spacing: 12
            // Each child takes the card's width (a child of no width would not be laid out).
            function fit() { for (let i = 0; i < children.length; ++i) children[i].width = width }
            onChildrenChanged: fit()
            onWidthChanged: fit()
            Component.onCompleted: fit()
        }
    }
}
