// The frame of every step of the sign-in screen: a white card on the canvas
// holding the step's form, beside a dark brand panel on wide screens, or a
// keypad panel while staff sign in.
import QtQuick
import Vantrel

Rectangle {
    id: shell

    property string title
    property string titleSecond
    property string lead
    property var points: []
    property Component form: null
    property real formWidth: 380
    property real cardHeight: 540
    // The staff PIN keypad, shown in a panel of its own.
    property Component keypad: null
    property Component footer: null

    readonly property var card: AuthShellLayout.card(width, height, cardHeight)
    readonly property bool wide: card.wide
    readonly property bool withKeypad: keypad !== null

    color: PosColor.canvas

    Flickable {
        id: page
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.height + 2 * column.y)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            y: Math.max(shell.wide ? 24 : 16, (page.height - height) / 2)
            anchors.horizontalCenter: parent.horizontalCenter
            width: shell.card.width
            spacing: 16

            Item {
                id: cardItem
                objectName: "auth-card"
                width: shell.card.width
                height: shell.wide ? shell.card.height : narrowContent.height

                OrvikBoxItem {
                    x: -margin
                    y: -margin
                    width: cardItem.width + 2 * margin
                    height: cardItem.height + 2 * margin
                    box: AuthShellLayout.cardBox()
                }

                // Wide: the panels side by side, stretched to the card's height.
                Row {
                    visible: shell.wide
                    anchors.fill: parent

                    Loader {
                        active: shell.wide && !shell.withKeypad
                        visible: active
                        width: active ? shell.card.sideWidth : 0
                        height: parent.height
                        sourceComponent: brandPanel
                    }

                    Flickable {
                        id: formPanel
                        width: shell.card.formWidth
                        height: parent.height
                        contentWidth: width
                        contentHeight: Math.max(height, wideForm.height)
                        boundsBehavior: Flickable.StopAtBounds
                        clip: true

                        Column {
                            id: wideForm
                            width: formPanel.width
                            y: Math.max(0, (formPanel.height - height) / 2)

                            PosWordmark {
                                visible: shell.withKeypad
                                x: 44
                                size: 18
                            }

                            Loader {
                                active: shell.wide
                                width: parent.width
                                sourceComponent: formBlock
                            }
                        }
                    }

                    Loader {
                        active: shell.wide && shell.withKeypad
                        visible: active
                        width: active ? shell.card.sideWidth : 0
                        height: parent.height
                        sourceComponent: keypadPanel
                    }
                }

                // Narrow: the wordmark, the form and the keypad in one column.
                Column {
                    id: narrowContent
                    visible: !shell.wide
                    width: parent.width

                    Item { width: 1; height: 28 }
                    PosWordmark {
                        x: 24
                        size: 18
                    }
                    Loader {
                        active: !shell.wide
                        width: parent.width
                        sourceComponent: formBlock
                    }
                    Loader {
                        active: !shell.wide && shell.withKeypad
                        visible: active
                        x: 24
                        width: parent.width - 48
                        sourceComponent: Item {
                            height: narrowKeypad.height + 28
                            Loader {
                                id: narrowKeypad
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: Math.min(300, parent.width)
                                sourceComponent: shell.keypad
                            }
                        }
                    }
                }
            }

            Loader {
                width: parent.width
                active: shell.footer !== null
                sourceComponent: shell.footer
            }
        }
    }

    Component {
        id: formBlock
        Item {
            readonly property real side: shell.wide ? 44 : 24
            height: formHolder.height + 64
            Loader {
                id: formHolder
                x: (parent.width - width) / 2
                y: 32
                width: Math.min(shell.formWidth, parent.width - 2 * parent.side)
                sourceComponent: shell.form
            }
        }
    }

    Component {
        id: brandPanel
        Item {
            objectName: "auth-brand"
            clip: true

            // Rounded on the card's left corners only.
            OrvikGradientItem {
                width: parent.width + 24
                height: parent.height
                radius: 24
                gradient: AuthShellLayout.brandGradient()
            }

            PosWordmark {
                x: 36
                y: 32
                size: 22
                onDark: true
            }

            Column {
                x: 36
                width: parent.width - 72
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 36 - 12

                Text {
                    width: parent.width
                    text: shell.title
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font: PosText.h1.withSize(26).font
                    lineHeightMode: Text.FixedHeight
                    lineHeight: PosText.linePixels(font, 1.15)
                    color: "white"
                }
                Text {
                    width: parent.width
                    text: shell.titleSecond
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font: PosText.h1.withSize(26).font
                    lineHeightMode: Text.FixedHeight
                    lineHeight: PosText.linePixels(font, 1.15)
                    color: "#8CFFFFFF"
                }
                Item { width: 1; height: 12 }
                Text {
                    width: parent.width
                    text: shell.lead
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font: PosText.body.font
                    lineHeightMode: Text.FixedHeight
                    lineHeight: PosText.linePixels(font, 1.5)
                    color: "#ADFFFFFF"
                }
                Item { width: 1; height: 20 }
                Repeater {
                    model: shell.points
                    Item {
                        required property string modelData
                        width: parent.width
                        height: pointText.height + 12
                        PosIcon {
                            y: 2
                            name: "check_circle"
                            outlined: true
                            size: 18
                            color: "#ADFFFFFF"
                        }
                        Text {
                            id: pointText
                            x: 28
                            width: parent.width - 28
                            text: modelData
                            textFormat: Text.PlainText
                            wrapMode: Text.WordWrap
                            font: PosText.body.withSize(15).withWeight(400).font
                            lineHeightMode: Text.FixedHeight
                            lineHeight: PosText.linePixels(font, 1.45)
                            color: "#ADFFFFFF"
                        }
                    }
                }
            }
        }
    }

    Component {
        id: keypadPanel
        Item {
            objectName: "auth-keypad-panel"
            clip: true

            // Rounded on the card's right corners only.
            Rectangle {
                x: -24
                width: parent.width + 24
                height: parent.height
                radius: 24
                color: PosColor.sunken
            }
            Rectangle {
                width: 1
                height: parent.height
                color: PosColor.divider
            }
            Loader {
                anchors.centerIn: parent
                width: Math.min(300, parent.width - 48)
                sourceComponent: shell.keypad
            }
        }
    }
}
