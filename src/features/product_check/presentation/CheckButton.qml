// The key that starts a product check: the main part runs the source it
// shows, the arrow opens the list of sources (run one, or make one this PC's
// default). Grey and inert while the host gives it no run action.
import QtQuick
import QtQuick.Controls.Basic
import Vantrel
import Vantrel.ProductCheck

Item {
    id: key

    required property CheckButtonState model
    readonly property color ink: model.enabled ? PosColor.blueInk : PosColor.disabled
    readonly property color fill: model.enabled ? PosColor.white : PosColor.greyFill

    // The answers show under the form, where the keyboard would cover them.
    function hideKeyboard() {
        const keys = TouchInput.maybeOf(key)
        if (keys) keys.hide()
    }

    implicitWidth: main.width + 1 + arrow.width
    implicitHeight: 48

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: key.fill
        border.width: 1.5
        border.color: key.model.enabled ? PosColor.blueBorder : PosColor.greyBorder
    }

    Item {
        id: main
        objectName: "pf-check"
        readonly property string text: key.model.label
        readonly property bool acts: key.model.enabled
        width: words.implicitWidth + 20 + 8 + 32
        height: parent.height

        Accessible.role: Accessible.Button
        Accessible.name: text

        Row {
            anchors.centerIn: parent
            spacing: 8
            PosIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: key.model.icon
                size: 20
                color: key.ink
            }
            Text {
                id: words
                anchors.verticalCenter: parent.verticalCenter
                text: key.model.label
                textFormat: Text.PlainText
                maximumLineCount: 1
                font: PosText.body.withSize(16).withWeight(700).font
                color: key.ink
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: key.model.enabled
            onClicked: {
                key.hideKeyboard()
                key.model.runShown()
            }
        }
    }

    Rectangle {
        x: main.width
        y: 10
        width: 1
        height: parent.height - 20
        color: key.model.enabled ? PosColor.blueBorder : PosColor.greyBorder
    }

    Item {
        id: arrow
        objectName: "pf-check-more"
        readonly property bool acts: key.model.enabled
        x: main.width + 1
        width: 44
        height: parent.height

        Accessible.role: Accessible.Button
        Accessible.name: "Choose check source"

        PosIcon {
            anchors.centerIn: parent
            name: "keyboard_arrow_down"
            size: 22
            color: key.ink
        }
        MouseArea {
            anchors.fill: parent
            enabled: key.model.enabled
            onClicked: list.opened ? list.close() : list.open()
        }
    }

    Popup {
        id: list
        objectName: "pf-check-list"
        x: key.width - width
        y: key.height + 6
        width: 360
        padding: 12
        closePolicy: Popup.CloseOnPressOutsideParent | Popup.CloseOnEscape
        background: Rectangle {
            radius: 14
            color: PosColor.white
            border.color: PosColor.line
            border.width: 1
            PosShadow { anchors.fill: parent; radius: parent.radius; z: -1 }
        }

        contentItem: Column {
            spacing: 4

            Repeater {
                model: key.model.sources
                Rectangle {
                    id: row
                    required property var modelData
                    objectName: "pf-check-" + modelData.name
                    width: 336
                    height: rowWords.implicitHeight + 16
                    radius: 10
                    color: rowTap.pressed ? PosColor.surfaceSoft : "transparent"

                    Column {
                        id: rowWords
                        x: 10
                        y: 8
                        width: parent.width - 20 - (tag.visible ? tag.width + 8 : 0)
                        spacing: 2
                        Text {
                            width: parent.width
                            text: row.modelData.label
                            textFormat: Text.PlainText
                            font: PosText.body.withSize(17).withWeight(700).font
                            color: PosColor.ink
                        }
                        Text {
                            width: parent.width
                            text: row.modelData.description
                            textFormat: Text.PlainText
                            wrapMode: Text.WordWrap
                            font: PosText.body.withSize(13).font
                            color: PosColor.inkSoft
                        }
                    }
                    Rectangle {
                        id: tag
                        objectName: "pf-is-default-" + row.modelData.name
                        visible: key.model.defaultSource === row.modelData.name
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        y: 10
                        width: tagWords.implicitWidth + 12
                        height: 20
                        radius: 6
                        color: PosColor.blueFill
                        Text {
                            id: tagWords
                            anchors.centerIn: parent
                            text: "DEFAULT"
                            textFormat: Text.PlainText
                            font: PosText.body.withSize(11).withWeight(800).font
                            color: PosColor.blueInk
                        }
                    }
                    MouseArea {
                        id: rowTap
                        anchors.fill: parent
                        onClicked: {
                            list.close()
                            if (key.model.enabled) key.hideKeyboard()
                            key.model.run(row.modelData.name)
                        }
                    }
                }
            }

            Rectangle { width: 336; height: 1; color: PosColor.divider }

            Text {
                topPadding: 4
                text: "Set default"
                textFormat: Text.PlainText
                font: PosText.body.withSize(13).withWeight(700).font
                color: PosColor.inkSoft
            }

            Row {
                spacing: 8
                Repeater {
                    model: key.model.sources
                    Rectangle {
                        id: chip
                        required property var modelData
                        readonly property bool isDefault: key.model.defaultSource === modelData.name
                        objectName: "pf-default-" + modelData.name
                        width: (336 - 16) / 3
                        height: 44
                        radius: 10
                        color: isDefault ? PosColor.blueInk : PosColor.white
                        border.width: 1.5
                        border.color: PosColor.blueBorder
                        Text {
                            anchors.centerIn: parent
                            text: chip.modelData.shortLabel
                            textFormat: Text.PlainText
                            font: PosText.body.withSize(15).withWeight(700).font
                            color: chip.isDefault ? PosColor.white : PosColor.blueInk
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                list.close()
                                key.model.pickDefault(chip.modelData.name)
                            }
                        }
                    }
                }
            }
        }
    }
}
