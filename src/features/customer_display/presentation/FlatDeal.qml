// The deal poster: the big figure with the words over it, what the deal is
// worth and saves, the products it names and when it ends. Everything is
// measured in hundredths of the poster's width (u), so it reads the same on a
// full screen and in a banner; every word, colour and size comes from its
// DealPoster.
import QtQuick
import Vantrel
import Vantrel.CustomerDisplay

Item {
    id: deal

    property var template
    property var templateData
    property color background: "#F4EFE6"
    property bool narrow: false
    readonly property real u: deal.width / 100

    DealPoster {
        id: dealPoster
        template: deal.template
        templateData: deal.templateData
        background: deal.background
        narrow: deal.narrow
    }

    // One line of poster words in a style at a line height of its own.
    component Words: Text {
        property posTextStyle style: PosText.body
        property real lineMultiple: 1
        font: style.font
        color: style.color
        lineHeightMode: Text.FixedHeight
        lineHeight: PosText.linePixels(font, lineMultiple)
    }

    component Gap: Item {
        property real size: 0
        width: 1
        height: size
    }

    // The words over the figure, and the figure, shrunk as a whole when wider
    // than its room.
    component FigureBlock: Column {
        id: figureBlock
        required property DealPoster poster
        required property real u
        property real size: 24

        // Long words over the figure ("MEAL DEAL" in a wide poster's narrow
        // part) shrink like the figure rather than run into the rule.
        Item {
            visible: figureBlock.poster.kicker !== ""
            width: figureBlock.width
            height: kicker.height * kicker.scale
            Words {
                id: kicker
                objectName: "deal-kicker"
                anchors.horizontalCenter: parent.horizontalCenter
                horizontalAlignment: Text.AlignHCenter
                transformOrigin: Item.Top
                scale: DealLayout.shrink(kicker.implicitWidth, 0, parent.width, 0)
                text: figureBlock.poster.kicker
                style: PosText.h1.withSize(0.34 * figureBlock.size * figureBlock.u).withWeight(800)
                           .withLetterSpacing(1).withColor(figureBlock.poster.accent)
            }
        }
        Gap {
            visible: figureBlock.poster.kicker !== ""
            size: 0.08 * figureBlock.size * figureBlock.u
        }
        Item {
            width: figureBlock.width
            height: figure.height * figure.scale
            Words {
                id: figure
                objectName: "deal-figure"
                anchors.horizontalCenter: parent.horizontalCenter
                horizontalAlignment: Text.AlignHCenter
                transformOrigin: Item.Top
                scale: DealLayout.shrink(figure.implicitWidth, 0, parent.width, 0)
                text: figureBlock.poster.figure
                style: PosText.h1.withSize(figureBlock.size * figureBlock.u).withWeight(800)
                           .withColor(figureBlock.poster.tones.ink)
            }
        }
    }

    // What the deal is worth (crossed through when it is a price that was
    // charged) and what it saves.
    component PriceBlock: Column {
        id: priceBlock
        required property DealPoster poster
        required property real u
        property real savingSize: 8.4

        Words {
            id: worth
            objectName: "deal-worth"
            visible: priceBlock.poster.worthText !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            text: priceBlock.poster.worthText
            lineMultiple: 1.15
            style: PosText.body.withSize(4.8 * priceBlock.u).withWeight(600).withColor(priceBlock.poster.tones.soft)

            FontMetrics {
                id: worthMetrics
                font: worth.font
            }
            Rectangle {
                objectName: "deal-strike"
                visible: priceBlock.poster.worthStruck
                width: worth.contentWidth
                height: 2.2
                y: worth.baselineOffset - worthMetrics.strikeOutPosition - height / 2
                color: priceBlock.poster.tones.red
            }
        }
        Gap {
            visible: priceBlock.poster.savingText !== ""
            size: 1.2 * priceBlock.u
        }
        Words {
            objectName: "deal-saving"
            visible: priceBlock.poster.savingText !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            text: priceBlock.poster.savingText
            style: PosText.h1.withSize(priceBlock.savingSize * priceBlock.u).withWeight(800)
                       .withColor(priceBlock.poster.tones.green)
        }
    }

    // The products the deal covers, with the words over them, the signs or
    // labels between them and how many more there are.
    component NamesBlock: Column {
        id: namesBlock
        required property DealPoster poster
        required property real u
        property real size: 6.6
        property int alignment: Text.AlignHCenter

        Words {
            objectName: "deal-pick"
            visible: namesBlock.poster.pick !== ""
            width: namesBlock.width
            horizontalAlignment: namesBlock.alignment
            text: namesBlock.poster.pick
            lineMultiple: 1.15
            style: PosText.body.withSize(4.2 * namesBlock.u).withWeight(600).withColor(namesBlock.poster.tones.soft)
        }
        Gap {
            visible: namesBlock.poster.pick !== ""
            size: 1.4 * namesBlock.u
        }
        Repeater {
            model: namesBlock.poster.names

            Column {
                id: nameRow
                required property var modelData
                width: namesBlock.width

                Gap { size: nameRow.modelData.gapAbove * namesBlock.u }
                Gap {
                    visible: nameRow.modelData.joiner !== ""
                    size: 0.6 * namesBlock.u
                }
                Words {
                    objectName: "deal-joiner"
                    visible: nameRow.modelData.joiner !== ""
                    width: nameRow.width
                    horizontalAlignment: namesBlock.alignment
                    text: nameRow.modelData.joiner
                    style: PosText.h1.withSize(5.6 * namesBlock.u).withWeight(800).withColor(namesBlock.poster.accent)
                }
                Gap {
                    visible: nameRow.modelData.joiner !== ""
                    size: 0.6 * namesBlock.u
                }
                Gap {
                    visible: nameRow.modelData.tag !== ""
                    size: nameRow.modelData.tagGapAbove * namesBlock.u
                }
                Words {
                    objectName: "deal-tag"
                    visible: nameRow.modelData.tag !== ""
                    width: nameRow.width
                    horizontalAlignment: namesBlock.alignment
                    text: nameRow.modelData.tag
                    style: PosText.body.withSize(3.8 * namesBlock.u).withWeight(800).withLetterSpacing(1.4)
                               .withColor(namesBlock.poster.accent)
                }
                FitText {
                    objectName: "deal-name"
                    width: nameRow.width
                    horizontalAlignment: namesBlock.alignment
                    text: nameRow.modelData.name
                    lines: 3
                    smallest: 0.6 * namesBlock.size * namesBlock.u
                    style: PosText.body.withSize(namesBlock.size * namesBlock.u).withWeight(700).withLineHeight(1.12)
                               .withColor(namesBlock.poster.tones.ink)
                }
            }
        }
        Gap {
            visible: namesBlock.poster.moreText !== ""
            size: 1.4 * namesBlock.u
        }
        Words {
            objectName: "deal-more"
            visible: namesBlock.poster.moreText !== ""
            width: namesBlock.width
            horizontalAlignment: namesBlock.alignment
            text: namesBlock.poster.moreText
            style: PosText.body.withSize(4.6 * namesBlock.u).withWeight(800).withColor(namesBlock.poster.accent)
        }
    }

    // When the deal ends and, for members, how to get the price.
    component LastLineBlock: Column {
        id: lastLine
        required property DealPoster poster
        required property real u
        property real size: 3.6

        Words {
            objectName: "deal-ends"
            visible: lastLine.poster.ends !== ""
            width: lastLine.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: lastLine.poster.ends
            lineMultiple: 1.15
            style: PosText.body.withSize(lastLine.size * lastLine.u).withWeight(600).withColor(lastLine.poster.tones.soft)
        }
        Gap {
            visible: lastLine.poster.memberLine !== ""
            size: lastLine.u
        }
        Words {
            objectName: "deal-member-line"
            visible: lastLine.poster.memberLine !== ""
            width: lastLine.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: lastLine.poster.memberLine
            style: PosText.body.withSize(3.6 * lastLine.u).withWeight(600).withColor(lastLine.poster.tones.soft)
        }
    }

    Loader {
        anchors.fill: parent
        // Nothing to measure in before the poster has its size.
        active: deal.width > 0 && deal.height > 0
        sourceComponent: dealPoster.message ? messageLayout : deal.narrow ? uprightLayout : wideLayout
    }

    Component {
        id: messageLayout

        Item {
            id: messageRoom

            // Scaled down as a whole in a slide too short for its words, so
            // none of them leave the slide.
            Column {
                id: messageColumn
                width: 88 * deal.u
                anchors.centerIn: parent
                scale: DealLayout.shrink(0, messageColumn.height, messageRoom.width, messageRoom.height - 12 * deal.u)

                FitText {
                    objectName: "deal-headline"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: dealPoster.headline
                    lines: 2
                    smallest: 4 * deal.u
                    style: PosText.h1.withSize(8 * deal.u).withWeight(800).withLineHeight(1.05)
                               .withColor(dealPoster.tones.ink)
                }
                Gap { size: 2 * deal.u }
                FitText {
                    objectName: "deal-line"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: dealPoster.line
                    lines: 2
                    smallest: 2.4 * deal.u
                    style: PosText.body.withSize(3.6 * deal.u).withLineHeight(1.15).withColor(dealPoster.tones.soft)
                }
            }
        }
    }

    Component {
        id: uprightLayout

        Item {
            Item {
                id: uprightRoom
                x: 6 * deal.u
                y: 7 * deal.u
                width: 88 * deal.u
                height: deal.height - 13 * deal.u

                Column {
                    id: uprightColumn
                    width: 88 * deal.u
                    anchors.centerIn: parent
                    scale: DealLayout.shrink(uprightColumn.width, uprightColumn.height, uprightRoom.width,
                                             uprightRoom.height)

                    FigureBlock {
                        width: parent.width
                        poster: dealPoster
                        u: deal.u
                        size: dealPoster.figureSize
                    }
                    Gap { size: 2.4 * deal.u }
                    PriceBlock {
                        width: parent.width
                        poster: dealPoster
                        u: deal.u
                        savingSize: dealPoster.savingSize
                    }
                    Gap { size: 4 * deal.u }
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 14 * deal.u
                        height: 0.9 * deal.u
                        color: dealPoster.accent
                    }
                    Gap { size: 4 * deal.u }
                    NamesBlock {
                        width: parent.width
                        poster: dealPoster
                        u: deal.u
                        size: dealPoster.namesSize
                    }
                    Gap { size: 5 * deal.u }
                    LastLineBlock {
                        width: parent.width
                        poster: dealPoster
                        u: deal.u
                    }
                }
            }
        }
    }

    Component {
        id: wideLayout

        Item {
            Item {
                id: wideRoom
                readonly property real share: (wideRoom.width - 8.4 * deal.u) / 11
                x: 6 * deal.u
                y: 5 * deal.u
                width: 88 * deal.u
                height: deal.height - 10 * deal.u

                Item {
                    id: figurePart
                    width: 5 * wideRoom.share
                    height: wideRoom.height

                    Column {
                        id: figureColumn
                        width: figurePart.width
                        anchors.centerIn: parent
                        scale: DealLayout.shrink(0, figureColumn.height, figurePart.width, figurePart.height)

                        FigureBlock {
                            width: parent.width
                            poster: dealPoster
                            u: deal.u
                            size: dealPoster.figureSize
                        }
                        Gap { size: 2 * deal.u }
                        PriceBlock {
                            width: parent.width
                            poster: dealPoster
                            u: deal.u
                            savingSize: dealPoster.savingSize
                        }
                    }
                }
                Rectangle {
                    x: figurePart.width + 4 * deal.u
                    width: 0.4 * deal.u
                    height: wideRoom.height
                    color: dealPoster.tones.ink
                    opacity: 0.2
                }
                Item {
                    id: namesPart
                    x: figurePart.width + 8.4 * deal.u
                    width: 6 * wideRoom.share
                    height: wideRoom.height

                    Column {
                        id: namesColumn
                        width: 50 * deal.u
                        anchors.verticalCenter: parent.verticalCenter
                        transformOrigin: Item.Left
                        scale: DealLayout.shrink(namesColumn.width, namesColumn.height, namesPart.width, namesPart.height)

                        NamesBlock {
                            width: parent.width
                            poster: dealPoster
                            u: deal.u
                            size: dealPoster.namesSize
                            alignment: Text.AlignLeft
                        }
                        Gap {
                            visible: dealPoster.ends !== ""
                            size: 2.4 * deal.u
                        }
                        Words {
                            objectName: "deal-ends"
                            visible: dealPoster.ends !== ""
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: dealPoster.ends
                            lineMultiple: 1.15
                            style: PosText.body.withSize(3 * deal.u).withWeight(600).withColor(dealPoster.tones.soft)
                        }
                    }
                }
            }
        }
    }
}
