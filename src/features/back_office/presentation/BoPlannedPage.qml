// An area whose pages are not in this build yet: it says so, and leaves
// through its back link or Close like any page.
import QtQuick
import Vantrel.BackOffice

BoPage {
    id: page

    property string words

    showClose: true

    BoEmpty {
        objectName: "back-office-planned"
        anchors.fill: parent
        text: page.words
    }
}
