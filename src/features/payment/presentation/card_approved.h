// The short "approved" window shown over everything once a card payment or
// card refund has gone through: the title, the amount, the card in words and
// a green tick. It takes every tap while it shows and closes by itself after
// two seconds; nobody waits for it. Only one shows at a time: a newer one
// replaces it at once (and the older one's onClosed never runs).
#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "keelson/platform/clock.h"

class QQuickItem;

inline constexpr Millis kCardApprovedShowsFor{2000};

// `over` is any item of the window to show it in; without one on screen,
// onClosed runs at once and nothing shows.
void showCardApproved(QQuickItem* over, qint64 pence, const QString& title, const std::optional<QString>& cardWords,
                      std::function<void()> onClosed = {});

// The approved window on screen now, or nullptr.
[[nodiscard]] QQuickItem* cardApprovedShowing();
