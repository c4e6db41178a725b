// The row above the lines: the customer search with its label, the pending
// quantity ("2 ×") while one waits, and the product box with its label.
import QtQuick
import QtQuick.Layouts
import Vantrel

Item {
    id: row

    required property var style
    property int quantity: 1
    // The product box (framed with OrvikFieldBackground) and the customer search.
    property Item productField: null
    property Item customer: null

    readonly property real labelSize: Orvik.quantityLabelSize(width)
    readonly property font labelFont: Orvik.uiFont(style, labelSize, style.classic ? 700 : 600)
    readonly property string quantityText: Orvik.quantityText(quantity)

    implicitHeight: 44

    function place(control, holder) {
        if (!control) return;
        control.parent = holder;
        control.anchors.fill = holder;
    }
    onProductFieldChanged: place(productField, productHolder)
    onCustomerChanged: place(customer, customerHolder)
    Component.onCompleted: {
        place(productField, productHolder);
        place(customer, customerHolder);
    }

    RowLayout {
        anchors.fill: parent
        spacing: 12

        Text {
            text: Orvik.customerLabel(row.style)
            textFormat: Text.PlainText
            font: row.labelFont
            color: "#1B2A4E"
        }

        Item {
            id: customerHolder
            Layout.fillWidth: true
            Layout.preferredHeight: 44
        }

        Text {
            objectName: "orvik-quantity"
            visible: row.quantityText !== ""
            text: row.quantityText
            textFormat: Text.PlainText
            font: Orvik.uiFont(row.style, 22)
            color: "#0F1B2E"
        }

        Text {
            text: Orvik.barcodeLabel(row.style)
            textFormat: Text.PlainText
            font: row.labelFont
            color: "#1B2A4E"
        }

        Item {
            id: productHolder
            Layout.fillWidth: true
            Layout.maximumWidth: 340
            Layout.preferredHeight: 44
        }
    }
}
