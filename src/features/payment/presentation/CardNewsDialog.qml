// News of a card payment that was cancelled or left off any sale.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Payment

Item {
    id: root

    required property CardNews controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    PosDialogFrame {
        id: frame
        title: root.controller.title
        maxWidth: 520
        closePolicy: Popup.NoAutoClose
        closeAction: () => root.controller.dismiss()

        Column {
            objectName: "card-news-dialog"
            width: parent.width

            Text {
                objectName: "card-news-text"
                visible: !root.controller.failure
                width: parent.width
                text: root.controller.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: PosText.body.font
                color: PosText.body.color
            }

            PosNote {
                objectName: "card-news-error"
                visible: root.controller.failure
                width: parent.width
                failure: true
                text: root.controller.text
            }
        }
    }
}
