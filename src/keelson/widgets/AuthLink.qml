// The "Back" link under a sign-in form, centred with a little room above.
import QtQuick

Item {
    id: back

    property var action: null

    implicitWidth: link.implicitWidth
    implicitHeight: link.implicitHeight + 8

    TextLink {
        id: link
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        label: "Back"
        action: back.action
    }
}
