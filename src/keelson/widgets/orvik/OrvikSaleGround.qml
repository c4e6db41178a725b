// The sale screen's whole background in the orvik look in force.
import QtQuick
import Vantrel

OrvikGradientItem {
    required property var style
    gradient: Orvik.saleGround(style)
}
