// The department keys of the orvik sale screen: three to a row, four rows
// filling the height, scrolling only past twelve departments. A key sells
// its department at the keyed price; while `locked` the keys do nothing.
import QtQuick
import Vantrel

Flickable {
    id: grid

    required property var style
    // [{id, name, colour}]; colour is a colour or undefined.
    property var departments: []
    // Called with a department's id.
    property var pickAction: null
    property bool locked: false

    readonly property var layout: Orvik.departmentGrid(departments.length, width, height)

    contentWidth: width
    contentHeight: layout.contentHeight
    interactive: layout.scrolls
    clip: layout.scrolls
    boundsBehavior: Flickable.StopAtBounds

    Repeater {
        model: grid.departments
        OrvikKey {
            id: key
            required property var modelData
            required property int index
            readonly property var place: grid.layout.places[index]
            objectName: "department-key-" + modelData.id
            x: place.x
            y: place.y
            width: place.width
            height: place.height
            style: grid.style
            kind: "dept"
            colours: modelData.colour !== undefined && modelData.colour !== null
                     ? KeyLook.coloursFor(modelData.colour) : undefined
            lit: true
            pressOnDown: false
            action: grid.locked || typeof grid.pickAction !== "function" ? null : () => grid.pickAction(modelData.id)
            Accessible.name: modelData.name

            OrvikWords {
                anchors.fill: parent
                anchors.margins: 6
                text: String(key.modelData.name).toUpperCase()
                font: Orvik.uiFont(key.style, Orvik.departmentWordSize(key.modelData.name))
                lineHeight: 1.1
                maxLines: 2
                // Department keys keep dark words whatever their colour.
                color: "#0F1B2E"
            }
        }
    }
}
