// Which rows of a list are shown, and arrows to the pages before and after.
import QtQuick
import Vantrel
import Vantrel.BackOffice

Item {
    id: pager

    property int start: 0
    property int shown: 0
    property int total: 0
    property int pageSize: 6
    property var onPage: null

    readonly property var face: BoRules.pager(start, shown, total, pageSize)

    implicitHeight: 40

    Text {
        objectName: "page-showing"
        anchors.verticalCenter: parent.verticalCenter
        text: pager.face.showing
        textFormat: Text.PlainText
        font: PosText.muted.font
        color: PosText.muted.color
    }

    Row {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter

        PosButton {
            objectName: "page-previous"
            width: 48
            height: 40
            kind: "outline"
            padding: 0
            icon: "chevron_left"
            label: ""
            action: pager.face.previousEnabled ? () => pager.onPage(pager.face.previousStart) : null
        }
        Text {
            objectName: "page-position"
            height: 40
            leftPadding: 10
            rightPadding: 10
            verticalAlignment: Text.AlignVCenter
            text: pager.face.position
            textFormat: Text.PlainText
            font: PosText.muted.font
            color: PosText.muted.color
        }
        PosButton {
            objectName: "page-next"
            width: 48
            height: 40
            kind: "outline"
            padding: 0
            icon: "chevron_right"
            label: ""
            action: pager.face.nextEnabled ? () => pager.onPage(pager.face.nextStart) : null
        }
    }
}
