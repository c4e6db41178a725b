// The staff code form's fields: who (the name picker, or the Staff ID box),
// the PIN and the message under them. Everything shown comes from the
// entry; the boxes hand every edit and focus change back to it.
import QtQuick
import Vantrel
import Vantrel.StaffLogin

Column {
    id: fields

    required property StaffCodeEntry entry
    // The approval and staff-purchase dialogs' look: no icons, hints instead.
    property bool dialogStyle: false
    property string pickerLabel: "Staff"
    property string pinHint: ""

    spacing: 16

    component Initial: Rectangle {
        property string name
        implicitWidth: 30
        implicitHeight: 30
        radius: 15
        color: PosColor.sunken
        border.color: PosColor.line
        border.width: 1

        Text {
            objectName: "staff-initial"
            anchors.centerIn: parent
            text: StaffCodeForm.initial(parent.name)
            textFormat: Text.PlainText
            font: PosText.body.withSize(13).withWeight(600).font
            color: PosColor.inkSoft
        }
    }

    component PersonSelect: Column {
        property real fieldHeight: 44
        width: parent ? parent.width : 0
        spacing: 6

        Text {
            width: parent.width
            text: fields.pickerLabel
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: PosText.body.withSize(13.5).withWeight(600).font
            color: PosColor.inkSoft
        }

        PosSelect {
            objectName: "staff-select"
            width: parent.width
            height: parent.fieldHeight
            value: fields.entry.pickedId
            items: fields.entry.people
            choose: fields.entry.canPick ? id => fields.entry.pick(id) : null
            hint: fields.entry.pickerHint
            details: fields.entry.staffIds
            inlineDetails: true
            searchWords: fields.entry.staffIds
            searchAbove: 5
            emptyText: "No one found."
            leading: Component {
                Initial {
                    name: parent ? fields.entry.names[parent.value] || "" : ""
                }
            }
        }
    }

    PersonSelect {
        visible: fields.entry.showsPicker
    }

    AuthField {
        id: idField
        visible: !fields.entry.showsPicker
        width: fields.width
        label: "Staff ID"
        text: fields.entry.staffId
        icon: fields.dialogStyle ? "" : "person"
        hint: StaffCodeForm.idHint(fields.dialogStyle)
        inputMethodHints: Qt.ImhDigitsOnly
        autofocus: true
        changeAction: typed => fields.entry.typeStaffId(typed)
        submitAction: () => fields.entry.next()
        // Shown once the list turns out empty: it takes the focus then.
        onVisibleChanged: if (visible) Qt.callLater(() => box.forceActiveFocus())
        Component.onCompleted: box.EnterKey.type = Qt.EnterKeyNext
    }

    AuthField {
        id: pinField
        width: fields.width
        label: "PIN"
        text: fields.entry.pin
        icon: fields.dialogStyle ? "" : "lock"
        hint: StaffCodeForm.pinHint(fields.dialogStyle, fields.pinHint)
        obscure: !fields.entry.showCode
        toggleObscureAction: () => fields.entry.toggleShowCode()
        inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
        changeAction: typed => fields.entry.typePin(typed)
        submitAction: () => fields.entry.submit()
        Component.onCompleted: box.EnterKey.type = Qt.EnterKeyDone
    }

    PosNote {
        objectName: "staff-message"
        visible: fields.entry.hasMessage
        width: fields.width
        failure: true
        text: fields.entry.message
    }

    Connections {
        target: idField.box
        function onActiveFocusChanged() { fields.entry.setIdFocused(idField.box.activeFocus) }
    }
    Connections {
        target: pinField.box
        function onActiveFocusChanged() { fields.entry.setPinFocused(pinField.box.activeFocus) }
    }
    Connections {
        target: fields.entry
        function onFocusRequested(target) {
            if (target === StaffCodeEntry.Pin) pinField.box.forceActiveFocus()
            else if (target === StaffCodeEntry.StaffId && idField.visible) idField.box.forceActiveFocus()
            else if (target === StaffCodeEntry.None) pinField.box.focus = false
        }
    }
}
