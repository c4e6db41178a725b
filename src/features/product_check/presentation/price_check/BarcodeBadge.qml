// The amber barcode tile beside the product check's title.
import QtQuick

Rectangle {
    width: 52
    height: 52
    radius: 12
    color: "#FFF1D6"

    Repeater {
        model: [4, 7, 11, 14, 18, 20]
        Rectangle {
            required property int modelData
            x: (52 - 30) / 2 + 1.25 * modelData - 1.25
            y: (52 - 30) / 2 + 7.5 - 1.25
            width: 2.5
            height: 15 + 2.5
            radius: 1.25
            color: "#8A4B00"
        }
    }
}
