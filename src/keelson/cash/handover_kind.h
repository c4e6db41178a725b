// What a recorded cash count was: a hand-over between cashiers (counted or
// not), an X count, or the count of a float.
#pragma once

#include <QString>

// Stored by name.
enum class HandoverKind { handover, x, float_ };

// "handover", "x", "float".
[[nodiscard]] QString toText(HandoverKind kind);
// The kind of a stored name; any other text, in any case, is a hand-over.
[[nodiscard]] HandoverKind handoverKindFromText(const QString& name);
