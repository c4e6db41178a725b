// A pay key of an orvik layout: the tender's icon and words, never an amount.
// A tap pays with the amount keyed into the product box, if any.
import QtQuick
import Vantrel
import Vantrel.SaleScreen

OrvikKey {
    id: key

    required property OrvikCounter counter
    // "cash", "card" or "voucher".
    property string tender: "cash"

    readonly property var state: counter.payKey(tender, counter.revision)

    kind: tender
    lit: true
    pressOnDown: false
    action: state.active ? () => key.counter.pay(key.tender) : null
    Accessible.name: state.words

    OrvikPayFace {
        anchors.fill: parent
        anchors.margins: 6
        style: key.style
        kind: key.tender
        label: key.state.words
        ink: key.ink
        wordsShadowed: key.wordsShadowed
        wordsShadowColour: key.wordsShadowColour
    }
}
