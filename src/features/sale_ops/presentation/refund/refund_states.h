// The states the refund window shows, as the window's QML compares them:
// which face is up, how the receipt search stands, how a line's reason is
// asked and which search box the keys being read go to. (Enumerators are capitalised because QML reaches only those.)
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace RefundStates {
Q_NAMESPACE
QML_ELEMENT

// Choosing the sale, refunding its lines, or refunding without a receipt.
enum class Face { Choose, Sale, NoReceipt };
Q_ENUM_NS(Face)

// The receipt search: nothing asked, running, failed, nothing found, or a list.
enum class Search { None, Running, Failed, Empty, List };
Q_ENUM_NS(Search)

// How a chosen line's reason is asked: not at all, by the shop's chips, or typed
// (the shop has no reasons of its own).
enum class Reasons { None, Chips, Typed };
Q_ENUM_NS(Reasons)

// The receipt search box, or the product search box of a refund without a receipt.
enum class Box { Receipt, Product };
Q_ENUM_NS(Box)

// Their names, starting lower case ("noReceipt").
[[nodiscard]] QString toString(Face face);
[[nodiscard]] QString toString(Search search);
[[nodiscard]] QString toString(Reasons reasons);
[[nodiscard]] QString toString(Box box);

}  // namespace RefundStates
