// A button of a back office page's title row.
import QtQuick
import Vantrel

PosButton {
    property bool ghost: false
    height: 48
    fontSize: 18
    kind: ghost ? "outline" : "primary"
}
