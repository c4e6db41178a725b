// A list of sale lines that every pointer drags, with a scrollbar always shown,
// that keeps the selected line in view as the selection moves (a few lines
// ahead while the cashier steps through them one at a time).
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.SaleScreen

ListView {
    id: lines

    readonly property LineScroller scroller: LineScroller {}

    // Brings the line `id` of the listed `ids` into view after the next frame.
    function showLine(id, ids) {
        const index = ids.indexOf(id)
        if (index < 0) return
        const row = lines.itemAtIndex(index)
        const rowHeight = row ? row.height : (count > 0 ? (contentHeight + height) / count : 0)
        const target = scroller.show(id, ids, rowHeight, height)
        if (target < 0) return
        Qt.callLater(() => {
            if (!lines.visible || target >= lines.count) return
            const from = lines.contentY
            lines.positionViewAtIndex(target, ListView.Contain)
            const to = lines.contentY
            if (from === to) return
            lines.contentY = from
            settle.to = to
            settle.line = target
            settle.restart()
        })
    }

    clip: true
    boundsBehavior: Flickable.StopAtBounds

    NumberAnimation {
        id: settle
        // Rows made on the way have their real heights, not the estimate the
        // end was worked out from; the line is placed again once there.
        property int line: -1
        target: lines
        property: "contentY"
        duration: 120
        easing.type: Easing.OutCubic
        onFinished: if (line >= 0 && line < lines.count) lines.positionViewAtIndex(line, ListView.Contain)
    }

    ScrollBar.vertical: ScrollBar {
        objectName: "lines-scrollbar"
        policy: ScrollBar.AlwaysOn
        width: 8
        contentItem: Rectangle {
            implicitWidth: 8
            radius: 4
            color: PosColor.lineStrong
        }
    }
}
