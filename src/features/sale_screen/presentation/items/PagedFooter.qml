// The last row of a paged product list: why the next page failed, or a small
// spinner that asks for the next page once the list has drawn, so a short
// list that never scrolls still loads on.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Item {
    id: footer

    required property PagedProducts pager

    implicitHeight: pager.error !== "" ? note.implicitHeight + 24 : 22 + 32

    PosNote {
        id: note
        objectName: "paged-footer-error"
        visible: footer.pager.error !== ""
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        failure: true
        text: footer.pager.error
    }
    Rectangle {
        id: spinner
        objectName: "paged-footer-spinner"
        visible: footer.pager.error === ""
        anchors.centerIn: parent
        width: 22
        height: 22
        radius: 11
        color: "transparent"
        border.color: PosColor.disabled
        border.width: 3
        // Turns only while shown and the next page is on its way: a turning
        // spinner has the window drawn at every frame, even scrolled out of view.
        RotationAnimator on rotation {
            from: 0; to: 360; duration: 900; loops: Animation.Infinite
            running: spinner.visible && footer.pager.loading
        }
        Rectangle { width: 6; height: 6; radius: 3; color: PosColor.ink; x: 8; y: -1 }
    }
    Timer {
        interval: 0
        running: footer.visible && footer.pager.error === "" && !footer.pager.loading && !footer.pager.atEnd
        onTriggered: footer.pager.loadMore()
    }
}
