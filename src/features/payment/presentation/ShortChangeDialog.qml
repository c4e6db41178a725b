// "Not enough change", opened by a pay key when the drawer cannot give the
// change; a tap outside closes it and leaves the cash held back.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.Payment

Item {
    id: root

    required property ShortChangeQuestion controller
    function open() { frame.open() }

    anchors.fill: parent

    Connections {
        target: root.controller
        function onClosed() { frame.close() }
    }

    PosDialogFrame {
        id: frame
        title: "Not enough change"
        maxWidth: 460
        closeAction: () => root.controller.dismiss()
        onClosed: root.controller.dismiss()

        ShortChangeNote {
            width: parent.width
            text: root.controller.text
            topUp: () => root.controller.topUp()
            takeLess: () => root.controller.takeLess()
            goAhead: () => root.controller.goAhead()
        }
    }
}
