/*
 * Turns a percent-encoded id back into an address, asks the display hooks for the bytes held under
 * it and decodes them for QML.
 */
#include "features/customer_display/presentation/display_picture_provider.h"

#include <QUrl>

#include "features/customer_display/data/display_hooks.h"
#include "features/customer_display/data/display_media_hooks.h"

QImage DisplayPictureProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
  const QString address = QUrl::fromPercentEncoding(id.toLatin1());
  const DisplayHooks& hooks = displayHooks();
  std::optional<QByteArray> bytes = hooks.displayPictureSource ? hooks.displayPictureSource(address) : std::nullopt;
  // An empty image makes the Image fail, and the slide shows its placeholder.
  QImage image = bytes ? decodeDisplayPicture(*bytes) : QImage();
  // Fits the picture inside the requested box: 800×400 asked for at 200×200 comes back as 200×100.
  if (!image.isNull() && requestedSize.isValid()) image = image.scaled(requestedSize, Qt::KeepAspectRatio);
  if (size) *size = image.size();
  return image;
}
