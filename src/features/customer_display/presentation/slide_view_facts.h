// What one slide's view draws, decided from the slide: a promotion poster, a
// picture, a video (or its placeholder) or the words of a text slide, with
// every text, size and colour already chosen.
#pragma once

#include <QColor>
#include <QString>
#include <QVariantMap>

#include "keelson/customer_display/slide.h"

// The view's mode and fields, as QML reads them: "mode" is one of
// "template", "image", "video", "video-placeholder" and "words".
[[nodiscard]] QVariantMap slideViewFacts(const Slide& slide, const QColor& displayColour, bool compact);

// Whether the slide is a video played through the video player (not shown
// as its placeholder).
[[nodiscard]] bool playsAsVideo(const Slide& slide);
// Whether the slide can be shown now: only a played video waits for its file.
[[nodiscard]] bool slideReady(const Slide& slide);

// "UNTIL 3 MAR" for the end of a promotion.
[[nodiscard]] QString untilText(const QDate& end);

// The picture's address for an Image: the cached bytes through the display's
// picture provider when the cache has them, else the address itself.
[[nodiscard]] QString pictureSourceOf(const QString& address);

inline const QString kDisplayPictureProvider = QStringLiteral("display-picture");
