// The signed-in person's avatar on the action bar, with an amber dot while the
// till is offline; the outline account icon when nobody is signed in.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Item {
    id: profileIcon

    required property TillProfile profile
    property real size: 26

    objectName: "bar-profile"
    width: size
    height: size

    PosIcon {
        anchors.centerIn: parent
        visible: !profileIcon.profile.signedIn
        name: "account_circle"
        outlined: true
        size: profileIcon.size
    }
    PosAvatar {
        anchors.fill: parent
        visible: profileIcon.profile.signedIn
        name: profileIcon.profile.title
    }
    Rectangle {
        objectName: "bar-profile-dot"
        visible: profileIcon.profile.offline
        x: parent.width - width / 2 - 2
        y: -width / 2 + 2
        width: 10
        height: 10
        radius: 5
        color: PosColor.caution
        border.color: "white"
        border.width: 1.5
    }
}
