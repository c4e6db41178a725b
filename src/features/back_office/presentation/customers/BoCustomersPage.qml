// The shop's customers, twenty a page: a search box, the table and its pager,
// and "New customer".
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.BackOffice

BoPage {
    id: page

    required property CustomersPageController controller

    title: "Customers"
    showClose: true

    Component.onCompleted: page.controller.open(page.nav, page.pageKey)

    actions: [
        BoAction {
            objectName: "new-customer"
            label: "New customer"
            icon: "add"
            action: () => page.controller.newCustomer()
        }
    ]

    Item {
        anchors.fill: parent

        BoSearchBox {
            id: search
            objectName: "customers-search"
            width: Math.min(360, parent.width)
            hint: "Search by name or phone"
            changeAction: text => page.controller.typed(text)
        }

        PosNote {
            id: failure
            objectName: "customers-error"
            y: search.height + 12
            width: parent.width
            visible: page.controller.error !== ""
            failure: true
            text: page.controller.error
        }

        Item {
            id: tableArea
            y: search.height + 12 + (failure.visible ? failure.height + 12 : 0)
            width: parent.width
            height: pager.y - 8 - y

            BusyIndicator {
                anchors.centerIn: parent
                running: !page.controller.loaded
                visible: running
            }

            BoTable {
                objectName: "customers-table"
                anchors.fill: parent
                visible: page.controller.loaded
                columns: [
                    { title: "Nickname", cell: "name", flex: 1.3, bold: true },
                    { title: "Phone", cell: "phone", flex: 1 },
                    { title: "Type", cell: "pillText", pillKind: "pillKind", width: 150 }
                ]
                rows: page.controller.rows
                rowKey: "key"
                emptyText: page.controller.emptyText
                onTap: row => page.controller.view(row.id)
            }
        }

        BoPager {
            id: pager
            objectName: "customers-pager"
            y: parent.height - height
            width: parent.width
            start: page.controller.offset
            shown: page.controller.rows.length
            total: page.controller.total
            pageSize: 20
            onPage: start => page.controller.showFrom(start)
        }
    }
}
