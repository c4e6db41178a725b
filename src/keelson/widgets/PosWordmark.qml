// The product's logo; its name in type when the image cannot be loaded.
import QtQuick
import Vantrel

Item {
    id: wordmark

    property real size: 20
    property bool onDark: false
    property url logo: onDark ? "qrc:/assets/brand/vantrel-logo-on-dark.png" : "qrc:/assets/brand/vantrel-logo.png"

    implicitHeight: image.status === Image.Error ? name.implicitHeight : size * 1.6
    implicitWidth: image.status === Image.Error ? name.implicitWidth : image.width

    Accessible.role: Accessible.Graphic
    Accessible.name: "Vantrel"

    Image {
        id: image
        height: wordmark.size * 1.6
        width: sourceSize.height > 0 ? height * sourceSize.width / sourceSize.height : 0
        fillMode: Image.PreserveAspectFit
        source: wordmark.logo
        visible: status !== Image.Error
        smooth: true
        mipmap: true
    }

    Text {
        id: name
        objectName: "wordmark-name"
        visible: image.status === Image.Error
        text: "Vantrel"
        textFormat: Text.PlainText
        font: PosText.wordmark(wordmark.onDark ? "white" : PosColor.ink, wordmark.size).font
        lineHeightMode: Text.FixedHeight
        lineHeight: PosText.linePixels(font, 1.05)
        color: wordmark.onDark ? "white" : PosColor.ink
    }
}
