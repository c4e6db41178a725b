// "Online suggests different details": for a product being added, each
// detail where staff's choice and the online value differ, with a switch
// between the two, and the same switch for every row at once.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.ProductCheck

Rectangle {
    id: panel

    // onlineDetailsForView's map: rows, allOnline, allMine.
    required property var details
    // The height of the screen the form is drawn on, in its own pixels.
    property real canvasHeight: 900
    // Each takes the row's key; the owner rebuilds the rows afterwards.
    required property var useOnline
    required property var keepMine
    required property var keepAllOnline
    required property var keepAllMine

    readonly property var rows: details.rows || []

    objectName: "online-details"
    implicitHeight: content.implicitHeight + 28
    radius: 14
    color: PosColor.cautionWash
    border.width: 2
    border.color: PosColor.amberBorder

    Accessible.role: Accessible.Grouping
    Accessible.name: "Online suggests different details"

    function font(size, weight) { return PosText.mono(PosColor.ink, size, weight).font }

    component PairButton: Rectangle {
        id: pairKey
        property string text
        property bool selected
        property var action
        width: 132
        height: 46
        radius: 10
        color: selected ? PosColor.blueInk : PosColor.white
        border.width: 2
        border.color: PosColor.blueInk

        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.checkable: true
        Accessible.checked: selected

        Text {
            anchors.centerIn: parent
            width: parent.width - 12
            horizontalAlignment: Text.AlignHCenter
            text: pairKey.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: panel.font(15, 700)
            color: pairKey.selected ? PosColor.white : PosColor.blueInk
        }
        MouseArea {
            anchors.fill: parent
            onClicked: pairKey.action()
        }
    }

    Column {
        id: content
        x: 14
        y: 14
        width: panel.width - 28
        spacing: 10

        Item {
            width: parent.width
            height: allPair.height

            Text {
                anchors.left: parent.left
                anchors.right: allPair.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: "Online suggests different details"
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: panel.font(17, 700)
                color: PosColor.amberInk
            }
            Row {
                id: allPair
                objectName: "od-all"
                anchors.right: parent.right
                spacing: 12
                PairButton {
                    objectName: "od-all-online"
                    width: 150
                    text: "Keep all online"
                    selected: panel.details.allOnline === true
                    action: () => panel.keepAllOnline()
                }
                PairButton {
                    objectName: "od-all-mine"
                    width: 150
                    text: "Keep all mine"
                    selected: panel.details.allMine === true
                    action: () => panel.keepAllMine()
                }
            }
        }

        Flickable {
            objectName: "od-rows"
            width: parent.width
            height: CheckResultsSizes.detailRowsHeight(panel.canvasHeight, panel.rows.length)
            contentHeight: rowsColumn.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn; visible: parent.interactive }

            Column {
                id: rowsColumn
                width: parent.width - 10
                Repeater {
                    model: panel.rows
                    Item {
                        id: line
                        required property var modelData
                        readonly property string key: modelData.key
                        objectName: "od-row-" + key
                        width: rowsColumn.width
                        height: Math.max(50, Math.max(ours.height, onlineSide.height) + 12)

                        Rectangle {
                            width: parent.width
                            height: 1
                            color: PosColor.amberBorder
                        }
                        Row {
                            id: lineRow
                            readonly property real shared: width - 90 - 24 - switchPair.width - 4 * spacing
                            width: parent.width
                            height: parent.height
                            spacing: 10
                            Text {
                                width: 90
                                anchors.verticalCenter: parent.verticalCenter
                                text: line.modelData.label
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font: panel.font(14, 600)
                                color: PosColor.inkSoft
                            }
                            Text {
                                id: ours
                                objectName: "od-ours-" + line.key
                                width: lineRow.shared * 10 / 22
                                anchors.verticalCenter: parent.verticalCenter
                                text: line.modelData.ours
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                elide: Text.ElideRight
                                maximumLineCount: 2
                                lineHeightMode: Text.FixedHeight
                                lineHeight: 19
                                font: panel.font(16, 500)
                                color: PosColor.ink
                            }
                            PosIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "arrow_forward"
                                size: 24
                                color: PosColor.muted
                            }
                            Item {
                                id: onlineSide
                                width: lineRow.shared * 12 / 22
                                height: Math.max(onlineWords.height, newTag.visible ? newTag.height : 0)
                                anchors.verticalCenter: parent.verticalCenter
                                Text {
                                    id: onlineWords
                                    objectName: "od-online-" + line.key
                                    width: parent.width - (newTag.visible ? newTag.width + 8 : 0)
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: line.modelData.online
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    elide: Text.ElideRight
                                    maximumLineCount: 2
                                    lineHeightMode: Text.FixedHeight
                                    lineHeight: 19
                                    font: panel.font(16, 700)
                                    color: PosColor.ink
                                }
                                // Right after the words, however far they reach.
                                Rectangle {
                                    id: newTag
                                    objectName: "od-new-category"
                                    visible: line.modelData.newCategory === true
                                    x: Math.min(onlineWords.contentWidth, onlineWords.width) + 8
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: pill.implicitWidth + 16
                                    height: 22
                                    radius: 11
                                    color: PosColor.amberFill
                                    border.width: 1
                                    border.color: PosColor.amberBorder
                                    Text {
                                        id: pill
                                        anchors.centerIn: parent
                                        text: "New category"
                                        textFormat: Text.PlainText
                                        font: panel.font(12, 700)
                                        color: PosColor.amberInk
                                    }
                                }
                            }
                            Row {
                                id: switchPair
                                objectName: "od-switch-" + line.key
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 12
                                PairButton {
                                    objectName: "od-use-" + line.key
                                    text: "Use online"
                                    selected: line.modelData.used === true
                                    action: () => panel.useOnline(line.key)
                                }
                                PairButton {
                                    objectName: "od-keep-" + line.key
                                    text: "Keep mine"
                                    selected: line.modelData.used !== true
                                    action: () => panel.keepMine(line.key)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
