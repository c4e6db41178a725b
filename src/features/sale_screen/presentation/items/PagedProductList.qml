// A scrolling list of the products of one query, loaded a page at a time: a
// failure note when the first page failed, a spinner before the first answer,
// the caller's view when nothing matches, else one row per product from the
// caller's delegate and the loading footer until the end.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Item {
    id: paged

    required property PagedProducts pager
    // Made for each product with `modelData` (id, name, price, hasPrice) and `index`.
    property Component delegate: null
    property Component noMatch: null

    readonly property bool empty: pager.count === 0

    PosNote {
        objectName: "paged-list-error"
        visible: paged.empty && paged.pager.error !== ""
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        failure: true
        text: paged.pager.error
    }
    Loader {
        objectName: "paged-list-empty"
        anchors.fill: parent
        active: paged.empty && paged.pager.error === "" && paged.pager.loadedOnce
        sourceComponent: paged.noMatch
    }
    Rectangle {
        id: spinner
        objectName: "paged-list-spinner"
        visible: paged.empty && paged.pager.error === "" && !paged.pager.loadedOnce
        anchors.centerIn: parent
        width: 28
        height: 28
        radius: 14
        color: "transparent"
        border.color: PosColor.disabled
        border.width: 3
        // Turns only while shown: a turning spinner has the window drawn at every frame.
        RotationAnimator on rotation { from: 0; to: 360; duration: 900; loops: Animation.Infinite; running: spinner.visible }
    }

    ListView {
        id: list
        objectName: "paged-list"
        anchors.fill: parent
        visible: !paged.empty
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: paged.pager.rows
        delegate: paged.delegate
        footer: PagedFooter {
            width: list.width
            pager: paged.pager
            visible: !(paged.pager.atEnd && paged.pager.error === "")
            height: visible ? implicitHeight : 0
        }
        onContentYChanged: paged.pager.scrolled(contentHeight, height, contentY - originY)
    }
    ArrowKeyScroll {
        target: list
        step: 72
    }
}
