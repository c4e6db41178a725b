// A slip area: its tabs, the period picker in the title row, and the slips of
// the chosen tab and period as a table of pages of six.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.BackOffice

BoPage {
    id: page

    required property SlipAreaController controller

    title: page.controller.title
    backKey: "back-office-area-back"
    showClose: true

    Component.onCompleted: page.controller.open()

    actions: [
        BoPeriodPicker {
            objectName: "slip-period"
            period: page.controller.period
            onPick: name => page.controller._pickPeriod(name)
        }
    ]

    BoTabs {
        id: tabs
        objectName: "slip-tabs"
        width: parent.width
        height: 44
        labels: page.controller.tabLabels
        selected: page.controller.tab
        onTap: index => page.controller._pick(index)
    }

    Item {
        id: content
        y: tabs.height + 12
        width: parent.width
        height: parent.height - y

        PosNote {
            objectName: "slip-error"
            width: parent.width
            visible: page.controller.face === SlipAreaController.Failed
            failure: true
            text: page.controller.error
        }

        BusyIndicator {
            objectName: "slip-loading"
            anchors.centerIn: parent
            running: page.controller.face === SlipAreaController.Loading
            visible: running
        }

        BoEmpty {
            anchors.fill: parent
            visible: page.controller.face === SlipAreaController.Empty
            text: page.controller.emptyText
        }

        BoTable {
            objectName: "slip-table"
            anchors.fill: parent
            visible: page.controller.face === SlipAreaController.Table
            columns: page.controller.columns
            rows: page.controller.rows
            emptyText: page.controller.emptyText
            hasFooter: true
            footerStart: page.controller.start
            footerTotal: page.controller.total
            onPage: start => page.controller.page(start)
            onTap: row => page.controller.openRow(row.index, page.nav)
        }
    }
}
