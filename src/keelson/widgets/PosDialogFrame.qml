// The frame of nearly every till dialog: a title (with an optional back link,
// sub-title and header action), the dialog's body, and a bottom row with the
// red close button and an optional main action. It stays clear of the window
// edges and rises above the on-screen keyboard. `finished` carries the
// dialog's result; the default close gives none.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vantrel

Popup {
    id: frame

    property string title
    property string subtitle: ""
    default property alias body: bodyHolder.data
    property Component back: null
    property Component action: null
    property Component headerAction: null
    property real maxWidth: 560
    property bool showClose: true
    // What the close button does; null closes the dialog with no result.
    property var closeAction: null
    property string closeLabel: "Close"
    property string closeKey: ""
    // False greys the close button out, as while the dialog saves.
    property bool closeEnabled: true
    // True leaves the keyboard and the scanner with the screen behind: for a
    // warning that opens by itself, which the next scan must get past.
    property bool leavesKeysBehind: false
    // 0: as tall as its content; otherwise exactly this high, the body filling the rest.
    property real fixedHeight: 0
    property real closeHeight: 72
    property real closeWidth: 150
    property real titleSize: 24
    property real closeTextSize: 0
    property var insetPadding: ({ left: 24, top: 24, right: 24, bottom: 24 })
    property real keyboardHeight: KeyboardInset.height

    signal finished(var result)
    function finish(result) {
        finished(result)
        close()
    }

    // Every dialog on screen counts as open for the idle sign-out.
    property bool _counted: false
    onVisibleChanged: {
        if (visible === _counted) return
        _counted = visible
        if (visible) DialogWatch.dialogShown()
        else DialogWatch.dialogHidden()
    }
    Component.onDestruction: if (_counted) DialogWatch.dialogHidden()

    readonly property bool actionsShown: DialogFrames.actionsShown(showClose, action !== null)
    // The space kept under the dialog: its inset plus the keyboard.
    readonly property real insetBottom: insetPadding.bottom + keyboardHeight
    readonly property real _naturalHeight: column.implicitHeight + 24 + DialogFrames.contentBottomPadding(actionsShown)
                                           + (actionsShown ? actionsRow.implicitHeight + 16 + 24 : 0)
    readonly property rect place: DialogFrames.placement(parent ? parent.width : 0, parent ? parent.height : 0,
                                                          _naturalHeight, maxWidth, fixedHeight, insetPadding,
                                                          keyboardHeight)

    parent: T.Overlay.overlay
    modal: true
    padding: 0
    x: place.x
    y: place.y
    width: place.width
    height: place.height

    background: Rectangle {
        color: PosColor.surface
        radius: PosTheme.dialogRadius
    }

    contentItem: Item {
        clip: true

        Flickable {
            id: scroller
            width: parent.width
            height: parent.height - (frame.actionsShown ? actionsRow.implicitHeight + 16 + 24 : 0)
            contentWidth: width
            contentHeight: column.height + 24 + DialogFrames.contentBottomPadding(frame.actionsShown)
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height
            clip: true

            Column {
                id: column
                x: 24
                y: 24
                width: scroller.width - 48
                // With a fixed height the body stretches to fill what the title lines leave.
                readonly property real room: frame.fixedHeight > 0
                                             ? scroller.height - 24 - DialogFrames.contentBottomPadding(frame.actionsShown)
                                             : 0

                Loader {
                    id: backLink
                    sourceComponent: frame.back
                    visible: frame.back !== null
                }
                Item {
                    width: 1
                    height: 4
                    visible: frame.back !== null
                }

                Item {
                    id: titleRow
                    width: column.width
                    height: Math.max(titleText.implicitHeight, header.item ? header.item.implicitHeight : 0)

                    Text {
                        id: titleText
                        objectName: "dialog-title"
                        anchors.left: parent.left
                        anchors.right: header.left
                        anchors.verticalCenter: parent.verticalCenter
                        readonly property var style: DialogFrames.titleStyle(frame.titleSize)
                        text: frame.title
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: style.font
                        lineHeightMode: Text.FixedHeight
                        lineHeight: PosText.linePixels(font, style.lineHeight)
                        color: style.color
                    }
                    Loader {
                        id: header
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: item ? item.implicitWidth : 0
                        sourceComponent: frame.headerAction
                    }
                }

                Item {
                    width: 1
                    height: 4
                    visible: frame.subtitle !== ""
                }
                Text {
                    objectName: "dialog-subtitle"
                    visible: frame.subtitle !== ""
                    width: column.width
                    text: frame.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: PosText.muted.font
                    lineHeightMode: Text.FixedHeight
                    lineHeight: PosText.linePixels(font, PosText.muted.lineHeight)
                    color: PosText.muted.color
                }

                Item {
                    width: 1
                    height: 16
                }

                Item {
                    id: bodyHolder
                    objectName: "dialog-body"
                    width: column.width
                    height: Math.max(childrenRect.height, column.room - (y - 0))
                }
            }
        }

        PosDialogActions {
            id: actionsRow
            visible: frame.actionsShown
            x: 24
            y: scroller.height + 16
            width: parent.width - 48
            closeHeight: frame.closeHeight
            closeWidth: frame.closeWidth
            closeTextSize: frame.closeTextSize
            mainAction: frame.action
            closeLabel: frame.closeLabel
            closeKey: frame.closeKey
            closeEnabled: frame.closeEnabled
            closeAction: !frame.showClose ? null
                         : (typeof frame.closeAction === "function" ? frame.closeAction : () => frame.finish(undefined))
        }
    }
}
