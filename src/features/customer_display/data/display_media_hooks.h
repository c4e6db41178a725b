// How the display reads a picture's bytes: never a picture larger than the
// screen could want, whatever its file's header claims. The screens reach the
// cache itself through the process's display hooks, which the cache fills
// when it is set up.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The largest picture, in pixels, that the display decodes.
inline constexpr qint64 kMaxDisplayPicturePixels = 8192LL * 8192LL;
// The most memory, in MiB, the display lets the image reader take for one
// picture: the largest picture above at four bytes a pixel.
inline constexpr int kDisplayPictureAllocationMb = 256;

// Decodes picture bytes for the screen with the image reader's allocation
// limit set, so a small file whose header claims a huge picture is refused
// rather than allocated. A null image when the bytes are no usable picture.
[[nodiscard]] QImage decodeDisplayPicture(const QByteArray& bytes);
// True when the bytes' header names a picture the display would decode;
// nothing is decoded.
[[nodiscard]] bool isDisplayPicture(const QByteArray& bytes);
