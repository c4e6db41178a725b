// Places the product form on a check dialog's canvas above the on-screen
// keyboard: 960 wide (at most the canvas) and centred, 8 from the top with
// the keyboard up and 40 without, never running under the keyboard; a form
// taller than the room scrolls. The form is this item's child and takes
// `parent.width`; `keyboardHeight` is in design pixels (DesignPixels gives it).
import QtQuick
import Vantrel
import Vantrel.ProductCheck

Item {
    id: root

    property real keyboardHeight: 0
    default property alias form: holder.data

    readonly property var place: CheckGeometry.place(width, height, keyboardHeight, holder.childrenRect.height)

    anchors.fill: parent

    Flickable {
        id: scroller
        objectName: "form-placement"
        x: root.place.x
        y: root.place.y
        width: root.place.width
        height: root.place.height
        contentWidth: width
        contentHeight: holder.childrenRect.height
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height
        clip: true

        Item {
            id: holder
            // The form's width is known before its height, so a form whose
            // height follows its width settles without going round.
            width: CheckGeometry.formWidth(root.width)
            height: childrenRect.height
        }
    }
}
