// One slide: a promotion poster, a picture, a video or its placeholder, or
// the words of a text slide on its colour.
import QtQuick
import Vantrel.CustomerDisplay

Item {
    id: slide

    property var facts: ({})
    property string slideKey
    property SlideshowController show

    objectName: "display-slide"

    Loader {
        anchors.fill: parent
        sourceComponent: slide.facts.mode === "template" ? poster
                         : slide.facts.mode === "image" ? picture
                         : slide.facts.mode === "video" ? video
                         : slide.facts.mode === "video-placeholder" ? videoPlaceholder
                         : words
    }

    Component {
        id: poster
        TemplatePreview {
            template: slide.facts.template
            data: slide.facts.data
            background: slide.facts.background
        }
    }

    Component {
        id: picture
        Rectangle {
            color: "#2B2B28"
            Image {
                id: image
                objectName: "display-picture"
                anchors.fill: parent
                source: slide.facts.source
                asynchronous: true
                fillMode: slide.facts.whole ? Image.PreserveAspectFit : Image.PreserveAspectCrop
                clip: true
            }
            SlidePlaceholder {
                anchors.fill: parent
                visible: slide.facts.source === "" || image.status === Image.Error
                icon: "image"
                title: slide.facts.title
            }
        }
    }

    Component {
        id: video
        Loader {
            objectName: "video-" + slide.facts.address
            Component.onCompleted: setSource(slide.facts.player, {address: slide.facts.address})
            onLoaded: item.done.connect(() => slide.show.slideDone(slide.slideKey))
        }
    }

    Component {
        id: videoPlaceholder
        SlidePlaceholder {
            icon: "play_circle"
            title: slide.facts.title
            note: slide.facts.note
        }
    }

    Component {
        id: words
        SlideWords {
            facts: slide.facts
        }
    }
}
