// The frame of every back office page: the back link, the title row with the
// page's actions, the body, and "Close" when the page offers it.
import QtQuick
import Vantrel
import Vantrel.BackOffice

Item {
    id: page

    // Set by the stack when it makes the page.
    property BackOfficeState nav: null
    property string pageKey: ""

    property string backLabel: "Back office"
    property string title
    property string backKey: "back-office-back"
    property bool showClose: false
    property var onBack: null
    property list<Item> actions
    default property alias body: bodyArea.data

    BackLinkText {
        id: back
        objectName: page.backKey
        label: page.backLabel
        action: () => {
            if (typeof page.onBack === "function") page.onBack()
            else if (page.nav) page.nav.pop()
        }
    }

    Item {
        id: titleRow
        y: back.height + 4
        width: page.width
        height: 52

        Text {
            objectName: "back-office-title"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - (actionRow.width > 0 ? actionRow.width + 12 : 0)
            text: page.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            // A classic look writes it in the look's own UI face.
            font: OrvikScope.present ? Orvik.uiFont(OrvikScope.of, 28, 700)
                                     : Qt.font({ family: PosText.h2.family, weight: PosText.h2.weight, pixelSize: 28 })
            color: OrvikScope.present ? "#1B2A4E" : PosColor.ink
        }

        Row {
            id: actionRow
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            children: page.actions
        }
    }

    Item {
        id: bodyArea
        y: titleRow.y + titleRow.height + 12
        width: page.width
        height: (page.showClose ? footer.y - 8 : page.height) - y
    }

    // Only a page that offers Close has the button at all.
    Loader {
        id: footer
        active: page.showClose
        y: page.height - height
        width: page.width
        sourceComponent: PosDialogActions {
            closeKey: "back-office-page-close"
            closeAction: () => page.nav.closeAll()
        }
    }
}
