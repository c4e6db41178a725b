// The process-wide hooks through which the display's screens reach the media
// cache and the video player. Each is empty until the display process sets it
// at start-up, before any screen is built; an empty hook has a plain meaning
// for the screens: pictures come from their web address, video slides show
// their placeholder.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

struct DisplayHooks {
  // The cached bytes of a picture address, or none.
  std::function<std::optional<QByteArray>(const QString& address)> displayPictureSource;
  // Whether the video at an address is cached and ready to play.
  std::function<bool(const QString& address)> displayVideoReady;
  // The local file of a cached video address, or none. The player plays
  // only cached files, never the network.
  std::function<std::optional<QString>(const QString& address)> displayVideoFile;
  // The control that plays a video slide; empty while no player is
  // available. The slide view gives it the slide and the done action.
  QUrl displayVideoBuilder;
};

// The hooks of this process.
DisplayHooks& displayHooks();
