import QtQuick
import Vantrel

Item {
    id: root
    width: 1440
    height: 900

    property string look: "orvikClassic"
    readonly property var style: Orvik.styleForLook(look)
    property var taps: []
    function tap(what) { taps = taps.concat([what]) }

    OrvikScope {
        anchors.fill: parent
        style: root.style

        OrvikSaleGround {
            anchors.fill: parent
            style: root.style
        }

        OrvikQuickKeyGrid {
            objectName: "quick-keys"
            x: 12; y: 12; width: 420; height: 876
            style: root.style
            keys: {
                const names = ["Tea", "Coffee", "Hot chocolate", "Milk", null, "Eggs", "Bread", "Butter", "Cheese",
                               "Apples", "Bananas", "Oranges", "Newspaper", "Stamps"];
                const tints = [undefined, "teal", undefined, "blue", undefined, "amber", undefined, undefined, "purple",
                               "green", "yellow", undefined, "pink", undefined];
                return names.map((name, i) => name === null ? null : {
                    key: "quick-" + (i + 1), label: name,
                    colours: tints[i] !== undefined ? KeyLook.tintColours(tints[i]) : undefined,
                    action: () => root.tap("quick-" + (i + 1))
                });
            }
        }

        OrvikLinesCard {
            objectName: "wastage-lines"
            x: 444; y: 12; width: 600; height: 420
            style: root.style
            wastageStrip: Component {
                OrvikWastageStrip { style: root.style; itemCount: 1; stopAction: () => root.tap("stop") }
            }
            Column {
                width: parent.width
                OrvikLineRow {
                    width: parent.width; style: root.style
                    quantity: "1"; name: "Croissant"; unitPrice: "£1.20"; total: "£1.20"
                    note: "Choose a reason"; noteColour: "#C62828"
                }
                OrvikLineRow {
                    width: parent.width; style: root.style; odd: true; selected: true
                    quantity: "2"; name: "Bananas"; unitPrice: "£0.25"; total: "£0.50"
                    note: "Out of date"; noteColour: "#FFD84D"
                }
            }
        }

        OrvikWastageTotalsView {
            objectName: "wastage-totals"
            x: 444; y: 444; width: 600; height: 200
            style: root.style
            value: "£1.70"
            itemCount: 3
        }

        OrvikTotalsView {
            objectName: "small-totals"
            x: 444; y: 656; width: 600; height: 90
            style: root.style
            totalPence: 1200
            changePence: 800
            itemCount: 4
            tenderedPence: 2000
        }

        Row {
            x: 444; y: 758; spacing: 10
            OrvikActionKey {
                objectName: "key-narrow-top"
                width: 64; height: 130
                style: root.style
                item: ({ id: "narrow-top", y: 0, action: "paid-out", label: "Paid out" })
                action: () => root.tap("paid-out")
            }
            OrvikActionKey {
                objectName: "key-line-up"
                width: 90; height: 130
                style: root.style
                item: ({ id: "line-up", y: 2, action: "line-up" })
                lit: false
                action: () => root.tap("line-up")
            }
            OrvikActionKey {
                objectName: "key-line-discount"
                width: 90; height: 130
                style: root.style
                item: ({ id: "line-discount", y: 2, action: "line-discount" })
            }
            OrvikKey {
                id: shortPay
                objectName: "key-short-cash"
                width: 200; height: 40
                style: root.style
                kind: "cash"
                action: () => root.tap("cash")
                OrvikPayFace {
                    anchors.fill: parent
                    style: root.style
                    kind: "cash"
                    label: "Cash"
                    ink: shortPay.ink
                }
            }
        }

        PosKeypad {
            objectName: "amount-keypad"
            x: 1056; y: 12; width: 372
            money: true
            keyHeight: 77
            keyAction: key => root.tap("amount:" + key)
            backspaceAction: () => root.tap("amount:back")
            clearAction: () => root.tap("amount:clear")
        }
    }
}
