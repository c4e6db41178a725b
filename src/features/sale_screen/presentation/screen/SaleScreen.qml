// The selling screen of "/sale": the product box, the sale panel with its
// lines and amounts, and the age check over everything. The regions named
// "sale-items-area", "sale-actions-area" and "sale-pay-area" hold the grids,
// the till's actions and the pay keys.
import QtQuick
import Vantrel
import Vantrel.SaleOps
import Vantrel.SaleScreen

Item {
    id: root

    required property SaleScreenController controller

    objectName: "sale-screen"
    // Layout items placed over the whole screen go here: above the regions,
    // below the search results and the age check.
    default property alias placed: placedItems.data

    implicitWidth: 1440
    implicitHeight: 900

    readonly property real panelWidth: Math.round(width * 0.38)
    // The panel of a sale someone else left open (a LeftOpenPanelController), when the till gives one.
    property var leftOpenPanel: null
    // Off when the layout in force places the product box and the sale panel
    // itself (as the placed items); the screen then draws neither of its own.
    property bool ownFrame: true
    // The product box of the placed search item, when the layout has one.
    property Item productBox: null
    readonly property Item shownBox: root.productBox ? root.productBox
                                                     : (root.search && root.search.visible ? root.search.field : null)
    // The "Z report due" cover (a ZDuePanelController), when the till gives one.
    property var zDuePanel: null
    readonly property bool zLocked: root.zDuePanel !== null && root.zDuePanel.shown
    // The cover lies over whatever the route placed beside the screen.
    z: root.zLocked ? 1 : 0

    Component.onCompleted: root.controller.start()
    Component.onDestruction: root.controller.stop()

    // The product box among the placed items (the orvik looks' own box).
    function placedBox(item) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (!child.visible) continue
            if (child.objectName === "search-field") return child
            const found = root.placedBox(child)
            if (found) return found
        }
        return null
    }

    function focusSearch() {
        if (!root.controller.shown || root.controller.ageCheck.shown || root.zLocked || cover.covered) return
        const box = root.shownBox ? root.shownBox : (root.ownFrame ? null : root.placedBox(placedItems))
        const focused = root.Window.activeFocusItem
        const typing = focused && focused !== box && focused.cursorPosition !== undefined
        if (typing) return
        if (box) box.forceActiveFocus()
        else root.forceActiveFocus()
    }

    Connections {
        target: root.controller
        function onToastShown(message, kind, always) { Toasts.show(root, message, kind, always) }
        function onRefocusWanted() { Qt.callLater(root.focusSearch) }
    }

    // Whatever opens over the screen has the keyboard while it stands there;
    // the product box has it back once nothing does.
    ScreenCover {
        id: cover
        onCoveredChanged: if (!covered) Qt.callLater(root.focusSearch)
    }
    Binding {
        target: root.controller
        property: "covered"
        value: cover.covered
    }

    Connections {
        target: root.controller.ageCheck
        function onChanged() { if (!root.controller.ageCheck.shown) Qt.callLater(root.focusSearch) }
    }

    Rectangle {
        anchors.fill: parent
        color: PosColor.canvas
    }

    TapHandler {
        onTapped: root.controller.refocus()
    }

    // The screen's own frame: the product box, the regions for the grids and
    // the till's actions, and the sale panel. Not made at all when the layout
    // places them, so nothing hidden answers to their names.
    Loader {
        id: frame
        anchors.fill: parent
        active: root.ownFrame
        sourceComponent: Component {
            Item {
                readonly property alias search: search

                Item {
                    id: left
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    width: parent.width - root.panelWidth

                    SearchBox {
                        id: search
                        objectName: "sale-search-area"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        height: 64
                        visible: root.controller.hasSearch
                        controller: root.controller
                    }

                    Item {
                        objectName: "sale-items-area"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: search.visible ? search.bottom : parent.top
                        anchors.bottom: actions.top
                    }

                    Item {
                        id: actions
                        objectName: "sale-actions-area"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 88
                    }
                }

                Item {
                    id: right
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    width: root.panelWidth

                    SalePanel {
                        objectName: "sale-panel"
                        showCharge: root.controller.showCharge
                        chargeHeight: root.controller.chargeHeight
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.bottom: pay.top
                        controller: root.controller
                    }

                    Item {
                        id: pay
                        objectName: "sale-pay-area"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: childrenRect.height
                    }
                }
            }
        }
    }
    readonly property Item search: frame.item ? frame.item.search : null

    Item {
        id: placedItems
        objectName: "sale-placed-items"
        anchors.fill: parent
    }

    // Search results over the screen, when the layout has no product grid.
    Rectangle {
        id: dropdown
        objectName: "search-dropdown"
        readonly property real dropTop: {
            if (root.productBox) {
                const box = root.productBox.parent ? root.productBox.parent : root.productBox
                return box.mapToItem(root, 0, box.height).y + 8
            }
            return (root.search && root.search.visible ? root.search.y + root.search.height : 0) + 8
        }
        visible: root.controller.dropdownShown
        z: 50
        y: dropTop
        width: Math.min(root.width - 32, 760)
        height: Math.max(0, Math.min(root.height - dropTop - 8, 440))
        x: (root.width - width) / 2
        radius: 14
        color: PosColor.white
        border.color: PosColor.line
        border.width: 1

        PosShadow {
            anchors.fill: parent
            radius: parent.radius
            elevation: 6
            z: -1
        }

        GridView {
            id: results
            anchors.fill: parent
            anchors.margins: 12
            clip: true
            cellWidth: width / 3
            cellHeight: 88
            boundsBehavior: Flickable.StopAtBounds
            model: root.controller.searchResults
            delegate: Item {
                id: result
                required property var modelData
                width: results.cellWidth
                height: results.cellHeight

                Rectangle {
                    objectName: "search-result-" + result.modelData.id
                    anchors.fill: parent
                    anchors.margins: 4
                    radius: 12
                    color: tap.pressed ? PosColor.sunken : PosColor.surfaceSoft
                    border.color: PosColor.line

                    Text {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: 10
                        text: result.modelData.name
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: PosColor.ink
                        font.family: PosText.body.family
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                    Text {
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: 10
                        text: result.modelData.price
                        textFormat: Text.PlainText
                        color: PosColor.inkSoft
                        font.family: PosText.mono().family
                        font.pixelSize: 14
                    }
                    MouseArea {
                        id: tap
                        anchors.fill: parent
                        onClicked: root.controller.sellResult(result.modelData.id)
                    }
                }
            }
        }
    }

    // Up and Down move the line selection wherever the focus is.
    // Not under the Z report due cover.
    SaleArrowKeys { controller: root.controller; enabled: !root.zLocked }

    // Without a product box on the layout, keys reach the screen itself.
    focus: !root.controller.hasSearch
    Keys.onPressed: function (event) {
        if (event.isAutoRepeat) return
        if (root.controller.hasSearch) {
            root.controller.keyWentNowhere(event.text)
            return
        }
        const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
        event.accepted = root.controller.wedgeKeyDown(event.text, enter)
    }

    Loader {
        anchors.fill: parent
        active: root.leftOpenPanel !== null && !root.zLocked
        sourceComponent: Component {
            LeftOpenPanel { controller: root.leftOpenPanel }
        }
    }
    Connections {
        target: root.leftOpenPanel
        ignoreUnknownSignals: true
        function onDone() { Qt.callLater(root.focusSearch) }
    }

    Loader {
        anchors.fill: parent
        active: root.zDuePanel !== null
        sourceComponent: Component {
            ZDuePanel { controller: root.zDuePanel }
        }
    }

    AgeCheckDialog {
        anchors.fill: parent
        prompt: root.controller.ageCheck
        keyAction: function (text, enter) { root.controller.wedgeKeyDown(text, enter) }
    }
}
