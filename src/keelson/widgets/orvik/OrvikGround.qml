// The ground of the full-screen cash dialogs: with an orvik look in force the
// content stands on a flat warm grey, the same in every look; otherwise the
// content alone.
import QtQuick
import Vantrel

Item {
    id: ground

    default property alias content: holder.data
    readonly property bool orvik: OrvikScope.present

    Rectangle {
        objectName: "orvik-ground"
        anchors.fill: parent
        visible: ground.orvik
        color: Orvik.ground
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
