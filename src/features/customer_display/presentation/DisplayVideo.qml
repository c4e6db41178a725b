// Plays one cached video slide on black, centred at its own proportions,
// without sound and once; `done` tells the slideshow it has ended.
import QtQuick
import QtMultimedia
import Vantrel.CustomerDisplay

Rectangle {
    id: video

    property alias address: player.address
    signal done

    color: "black"

    DisplayVideoController {
        id: player
        videoOutput: output
        onDone: video.done()
    }

    VideoOutput {
        id: output
        anchors.fill: parent
        visible: player.initialised
        fillMode: VideoOutput.PreserveAspectFit
    }

    Component.onCompleted: player.start()
}
