// The till's drop-down chooser: a field showing the chosen item's label that
// opens a menu below itself; long lists get a search box that matches the
// starts of words. It keeps no choice of its own: `choose` is called with the
// chosen value and the caller sets `value`. Without `choose` it is disabled.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel

Item {
    id: select

    property var value: null
    // The choices in order: objects with `value` and `label`.
    property var items: []
    // What choosing does, given the value; null disables the select.
    property var choose: null
    property string hint: ""
    property var disabledValues: []
    // A second text per value (keyed by the value's text), beside its label.
    property var details: ({})
    property bool inlineDetails: false
    // A small view shown before each label; it reads its item's value as
    // `parent.value`.
    property Component leading: null
    property real itemHeight: 40
    // The menu searches when there are more items than this; -1: never.
    property int searchAbove: -1
    // Further words per value (keyed by the value's text) the search matches.
    property var searchWords: ({})
    property string emptyText: ""

    readonly property bool acts: typeof choose === "function"
    readonly property alias open: menu.visible

    // Where the field stood in its window when the menu last opened.
    property real _fieldTop: 0
    property real _windowHeight: 1e6
    readonly property real _rowsHeight: Math.min(rowColumn.height, chooser.searches ? 256 : 320 - 8)
    // The menu opens below the field, or above it, or shorter, so that it
    // never runs past the window's bottom edge.
    readonly property var _place: chooser.menuPlace(_fieldTop, height, searchBox.height + _rowsHeight + 8, _windowHeight)

    implicitWidth: 280
    implicitHeight: chooser.fieldHeight

    Accessible.role: Accessible.Button
    Accessible.name: chooser.label

    PosSelectModel {
        id: chooser
        items: select.items
        value: select.value
        disabled: select.disabledValues
        details: select.details
        searchWords: select.searchWords
        searchAbove: select.searchAbove
        fieldWidth: select.width
    }

    function _choose(value) {
        if (!acts || !chooser.choosable(value))
            return
        menu.close()
        choose(value)
    }

    function _submit() {
        const value = chooser.submitted()
        if (acts && value !== undefined)
            _choose(value)
        else
            search.forceActiveFocus()
    }

    Rectangle {
        id: field
        anchors.fill: parent
        radius: 10
        color: select.acts ? PosColor.surface : PosColor.sunken
        readonly property var outline: PosLooks.selectBorder(select.acts, menu.visible)
        border.width: outline.width
        border.color: outline.color

        Row {
            id: shown
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: field.width - 12 - 10 - 8 - 18
            spacing: 0

            Loader {
                anchors.verticalCenter: parent.verticalCenter
                active: chooser.hasLabel && select.leading !== null
                sourceComponent: select.leading
                property var value: select.value
            }
            Item {
                width: chooser.hasLabel && select.leading !== null ? 10 : 0
                height: 1
            }
            Text {
                id: fieldText
                objectName: "select-label"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, shown.width - (fieldDetail.visible ? fieldDetail.implicitWidth + 10 : 0))
                text: chooser.hasLabel ? chooser.label : select.hint
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: chooser.hasLabel ? PosText.body.withSize(14).font : PosText.body.font
                color: !chooser.hasLabel ? PosColor.faint : select.acts ? PosColor.ink : PosColor.muted
            }
            Text {
                id: fieldDetail
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: select.inlineDetails ? 6 : 10
                visible: chooser.hasLabel && chooser.detail !== ""
                text: (select.inlineDetails ? "· " : "") + chooser.detail
                textFormat: Text.PlainText
                font: PosText.muted.withSize(13).font
                color: PosText.muted.color
            }
        }

        PosIcon {
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            name: "unfold_more"
            size: 18
            color: PosColor.inkSoft
        }

        MouseArea {
            anchors.fill: parent
            enabled: select.acts
            onClicked: menu.visible ? menu.close() : menu.open()
        }
    }

    Popup {
        id: menu
        objectName: select.objectName !== "" ? select.objectName + "-menu" : "select-menu"
        y: select._place.y
        height: select._place.height
        width: Math.min(chooser.menuMaxWidth, Math.max(chooser.menuMinWidth, select.width))
        padding: 4
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

        onAboutToShow: {
            search.text = ""
            chooser.searchText = ""
            select._fieldTop = select.mapToItem(null, 0, 0).y
            if (select.Window.height > 0)
                select._windowHeight = select.Window.height
        }
        onOpened: if (chooser.searches) search.forceActiveFocus()

        background: Item {
            PosShadow {
                anchors.fill: parent
                radius: 10
                elevation: 3
                color: "#14000000"
            }
            Rectangle {
                anchors.fill: parent
                radius: 10
                color: PosColor.surface
                border.color: PosColor.line
                border.width: 1
            }
        }

        contentItem: Item {
            implicitHeight: menuColumn.height

            Column {
                id: menuColumn
                width: parent.width

                Item {
                    id: searchBox
                    visible: chooser.searches
                    width: chooser.searchWidth + 8
                    height: visible ? search.height + 4 + 6 : 0

                    PosTextInput {
                        id: search
                        objectName: "select-search"
                        x: 4
                        y: 4
                        width: chooser.searchWidth
                        height: 44
                        leftPadding: 12 + 20 + 8
                        rightPadding: 12
                        font: PosText.body.withSize(14).font
                        hint: "Search"
                        hintSize: PosText.body.size
                        inputMethodHints: Qt.ImhNoPredictiveText
                        EnterKey.type: Qt.EnterKeySearch
                        onTextChanged: chooser.searchText = text
                        onAccepted: select._submit()

                        PosIcon {
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            name: "search"
                            size: 20
                            color: PosColor.muted
                        }
                    }
                }

                Flickable {
                    id: rows
                    width: menu.availableWidth
                    height: Math.max(0, Math.min(select._rowsHeight, menu.availableHeight - searchBox.height))
                    contentHeight: rowColumn.height
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds

                    Column {
                        id: rowColumn
                        width: rows.width

                        Repeater {
                            model: chooser.rows

                            Rectangle {
                                id: row
                                required property var modelData
                                objectName: PosLooks.key(select.objectName !== "" ? select.objectName : "select",
                                                         modelData.value)
                                width: Math.max(chooser.rowWidth, rowColumn.width)
                                height: Math.max(select.itemHeight, rowWords.implicitHeight)
                                radius: 8
                                color: rowHover.hovered ? PosColor.sunken : "transparent"

                                Accessible.role: Accessible.MenuItem
                                Accessible.name: modelData.label

                                Row {
                                    x: 10
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: row.width - 20 - (row.modelData.current ? 18 + 8 : 0)
                                    spacing: 0

                                    Loader {
                                        anchors.verticalCenter: parent.verticalCenter
                                        active: select.leading !== null
                                        sourceComponent: select.leading
                                        property var value: row.modelData.value
                                    }
                                    Item {
                                        width: select.leading !== null ? 10 : 0
                                        height: 1
                                    }
                                    Text {
                                        id: rowWords
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: select.inlineDetails ? Math.min(implicitWidth, parent.width)
                                                                    : parent.width - (rowDetail.visible ? rowDetail.implicitWidth : 0)
                                        text: row.modelData.label
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        font: PosText.body.withSize(14).withWeight(row.modelData.current ? 600 : 400).font
                                        color: row.modelData.choosable ? PosColor.ink : PosColor.faint
                                    }
                                    Text {
                                        id: rowDetail
                                        anchors.verticalCenter: parent.verticalCenter
                                        visible: row.modelData.detail !== ""
                                        leftPadding: select.inlineDetails ? 6 : 10
                                        text: (select.inlineDetails ? "· " : "") + row.modelData.detail
                                        textFormat: Text.PlainText
                                        font: PosText.muted.withSize(13).font
                                        color: PosText.muted.color
                                    }
                                }

                                PosIcon {
                                    anchors.right: parent.right
                                    anchors.rightMargin: 10
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: row.modelData.current
                                    name: "check"
                                    size: 18
                                    color: PosColor.ink
                                }

                                HoverHandler {
                                    id: rowHover
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    enabled: row.modelData.choosable
                                    onClicked: select._choose(row.modelData.value)
                                }
                            }
                        }

                        Text {
                            objectName: "select-empty"
                            visible: chooser.rows.length === 0
                            width: chooser.rowWidth
                            leftPadding: 12
                            rightPadding: 12
                            topPadding: 14
                            bottomPadding: 14
                            text: select.emptyText
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: PosText.muted.withSize(14).font
                            color: PosText.muted.color
                        }
                    }
                }
            }
        }
    }
}