// One slip as it looks on paper, with "Print" for a copy when it can be
// printed again.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.BackOffice
import Vantrel.Receipt

BoPage {
    id: page

    required property SlipPageController controller

    title: page.controller.title
    backLabel: page.controller.backLabel
    backKey: "slip-back"
    showClose: false

    Component.onCompleted: page.controller.open()

    actions: [
        BoAction {
            objectName: "slip-print"
            visible: page.controller.printable
            label: page.controller.printLabel
            icon: page.controller.printIcon
            action: page.controller.printEnabled ? () => page.controller._print(page) : null
        }
    ]

    BusyIndicator {
        objectName: "slip-lines-loading"
        anchors.centerIn: parent
        running: page.controller.face === SlipPageController.Loading
        visible: running
    }

    PosNote {
        objectName: "slip-failure"
        width: parent.width
        visible: page.controller.face === SlipPageController.Failed
        failure: true
        text: page.controller.failure
    }

    Flickable {
        id: scroller
        objectName: "slip-paper"
        anchors.fill: parent
        visible: page.controller.face === SlipPageController.Ready
        contentWidth: width
        contentHeight: sheet.height + 16
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Rectangle {
            id: sheet
            objectName: "slip-sheet"
            x: (scroller.width - width) / 2
            width: 440
            height: paper.implicitHeight + 32
            radius: 12
            color: PosColor.white
            border.width: 1
            border.color: PosColor.line

            ReceiptPaper {
                id: paper
                x: 16
                y: 16
                width: parent.width - 32
                paperModel: page.controller.paper
            }
        }
    }

    ArrowKeyScroll {
        target: scroller
        step: 52
    }
}
