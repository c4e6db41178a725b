// "Close": leaves a line editor with no answer.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

PosButton {
    objectName: "line-close"
    kind: "destructive"
    label: "Close"
    width: 140
    height: 77
}
