// The five colours of the basket and thank-you screens, following the
// display's palette; a change of palette (light to dark and back) fades the
// colours over 200 ms rather than flashing the customer's screen.
import QtQuick

QtObject {
    // The palette's colours by role: ink, muted, green, rule and surface.
    required property var palette

    property color ink: palette.ink
    property color muted: palette.muted
    property color green: palette.green
    property color rule: palette.rule
    property color surface: palette.surface

    Behavior on ink { ColorAnimation { duration: 200 } }
    Behavior on muted { ColorAnimation { duration: 200 } }
    Behavior on green { ColorAnimation { duration: 200 } }
    Behavior on rule { ColorAnimation { duration: 200 } }
    Behavior on surface { ColorAnimation { duration: 200 } }
}
