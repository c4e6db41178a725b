// The foot of a table: a pager beyond one page of rows, otherwise how many.
import QtQuick
import Vantrel
import Vantrel.BackOffice

Item {
    id: footer

    property int start: 0
    property int shown: 0
    property int total: 0
    property var onPage: null

    implicitHeight: 56

    Rectangle {
        width: parent.width
        height: 1
        color: PosColor.divider
    }

    Loader {
        x: 16
        width: parent.width - 32
        anchors.verticalCenter: parent.verticalCenter
        active: BoRules.footerHasPager(footer.total)
        sourceComponent: BoPager {
            start: footer.start
            shown: footer.shown
            total: footer.total
            pageSize: 6
            onPage: footer.onPage
        }
    }

    Loader {
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        active: !BoRules.footerHasPager(footer.total)
        sourceComponent: Text {
        objectName: "page-showing"
        text: BoRules.footerShowing(footer.total)
        textFormat: Text.PlainText
        font: PosText.muted.font
        color: PosText.muted.color
        }
    }
}
