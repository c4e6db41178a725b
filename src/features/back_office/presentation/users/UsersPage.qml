// The Users area's list: the search box, the people table and "New person".
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.BackOffice

BoPage {
    id: page

    required property UsersPageController controller

    title: "Users"
    showClose: true
    Component.onCompleted: page.controller.attach(page)

    actions: [
        BoAction {
            objectName: "new-person"
            label: "New person"
            icon: "add"
            action: page.controller.newPersonEnabled ? () => page.controller.newPerson() : null
        }
    ]

    Item {
        anchors.fill: parent

        BoSearchBox {
            id: search
            objectName: "users-search"
            width: 360
            hint: "Name or Staff ID"
            changeAction: text => page.controller.setSearch(text)

            TouchField { }
        }

        PosNote {
            id: note
            objectName: "users-error"
            y: search.height + 12
            width: parent.width
            visible: page.controller.error !== ""
            failure: true
            text: page.controller.error
        }

        Item {
            y: search.height + 12 + (note.visible ? note.height + 8 : 0)
            width: parent.width
            height: parent.height - y

            BusyIndicator {
                objectName: "users-loading"
                anchors.centerIn: parent
                visible: page.controller.loading
                running: visible
            }

            BoTable {
                objectName: "users-table"
                anchors.fill: parent
                visible: !page.controller.loading
                columns: page.controller.columns
                rows: page.controller.rows
                rowKey: "key"
                emptyText: "Nobody found."
                onTap: row => page.controller.openPerson(row.id)
            }
        }
    }
}
