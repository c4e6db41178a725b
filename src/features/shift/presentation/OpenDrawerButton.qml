// "Open drawer" while counting; disabled without an action.
import QtQuick
import Vantrel

PosButton {
    kind: "info"
    icon: "point_of_sale"
    label: "Open drawer"
    height: 72
}
