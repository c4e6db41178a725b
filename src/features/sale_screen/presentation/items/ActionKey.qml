// An action key of the layout in the standard look: the item's words (else
// the action's) in its colours, the held-sale colours on the hold and recall
// keys while sales are on hold, faded and deaf while it may not be used.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Rectangle {
    id: actionKey

    required property ActionKeys keys
    required property string itemId

    readonly property var face: keys.key(itemId, keys.revision)
    readonly property bool usable: face.enabled === true

    radius: 14
    color: face.colours ? face.colours.fill : "transparent"
    border.color: face.colours ? face.colours.border : "transparent"
    border.width: 1
    opacity: usable ? 1 : 0.45

    Text {
        objectName: "action-key-text-" + actionKey.itemId
        anchors.fill: parent
        anchors.margins: 8
        text: actionKey.face.words !== undefined ? actionKey.face.words : ""
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font: PosText.button.withSize(17).font
        color: actionKey.face.colours ? actionKey.face.colours.ink : PosColor.ink
    }

    MouseArea {
        anchors.fill: parent
        enabled: actionKey.usable
        onClicked: actionKey.keys.tap(actionKey.itemId)
    }
}
