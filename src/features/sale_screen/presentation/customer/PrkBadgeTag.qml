// A small tag for one badge of a customer, loyalty member or colleague: its
// own colour, or the loyalty scheme's form ("PRK · GOLD") when `scheme` is on.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

Rectangle {
    id: tag

    // The badge's name: "colleague", "vip", "gold", "silver" or "member".
    required property string badge
    property bool scheme: false

    objectName: "tier-tag-" + badge
    implicitWidth: words.implicitWidth + 12
    implicitHeight: 20
    radius: 6
    color: PrkBadgeTags.fill(badge, scheme)

    Text {
        id: words
        anchors.centerIn: parent
        text: PrkBadgeTags.words(tag.badge, tag.scheme)
        textFormat: Text.PlainText
        color: PrkBadgeTags.ink(tag.badge, tag.scheme)
        font.family: PosText.body.family
        font.pixelSize: 12
        font.weight: 800
        font.letterSpacing: 0.4
    }
}
