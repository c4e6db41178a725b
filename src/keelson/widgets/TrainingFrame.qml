// A full-screen dialog's content with the training status bar under it while
// a training runs, so the dialog says as plainly as the screens that nothing
// in it counts; the content alone otherwise.
import QtQuick
import Vantrel

Item {
    id: frame

    default property alias content: body.data
    readonly property bool training: TrainingShown.bar !== null

    Item {
        id: body
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: bar.top }
    }

    Loader {
        id: bar
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: active ? 24 : 0
        active: frame.training
        sourceComponent: TrainingStatusBar { controller: TrainingShown.bar }
    }
}
