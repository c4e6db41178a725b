// A card swiped through a magnetic reader types its track into whatever has
// the focus, and at the till that is the product box. Such a code must never
// be searched, quick-added, logged or sent anywhere: it is recognised here by
// the marks a track carries and dropped before anything else sees it.
#pragma once

#include <QString>

// True for text carrying a track's marks: track 1 ("%B" … "^" …) or track 2
// (";" digits "=" …, or a card number of 12 to 19 digits straight followed by
// "=" and more digits when the reader leaves the start mark off). A run of
// digits alone is never a track, so no product code is ever dropped by this.
[[nodiscard]] bool carriesCardTrack(const QString& text);
// True for text that begins like a track ("%B", or ";" and a digit): while
// a swipe is still arriving it must not be searched.
[[nodiscard]] bool beginsLikeCardTrack(const QString& text);
