// Hands the display's Image items the pictures the media cache holds, by
// their web address, so a cached picture never goes to the network.
#pragma once

#include <QQuickImageProvider>

class DisplayPictureProvider : public QQuickImageProvider {
 public:
  DisplayPictureProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
  // `id` is the picture's address, percent-encoded.
  QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};
