// The two look-ups the display screens make of the media cache, as
// process-wide hooks: each is empty until the cache of the process is set up,
// and the screens fall back to their own ways while it is (a picture from its
// web address, a video left out of the rotation).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

// Given a picture's web address, its cached bytes or none.
using DisplayPictureSource = std::function<std::optional<QByteArray>(const QString& address)>;
// Given a video's web address, whether its file is cached and ready to play.
using DisplayVideoReady = std::function<bool(const QString& address)>;

[[nodiscard]] DisplayPictureSource& displayPictureSource();
[[nodiscard]] DisplayVideoReady& displayVideoReady();

// The largest picture, in pixels, that the display decodes.
inline constexpr qint64 kMaxDisplayPicturePixels = 8192LL * 8192LL;

// Decodes picture bytes for the screen with the image reader's allocation
// limit set, so a small file whose header claims a huge picture is refused
// rather than allocated. A null image when the bytes are no usable picture.
[[nodiscard]] QImage decodeDisplayPicture(const QByteArray& bytes);
// True when the bytes' header names a picture the display would decode;
// nothing is decoded.
[[nodiscard]] bool isDisplayPicture(const QByteArray& bytes);
