// The offscreen platform with monitors of a test's choosing, for a till
// started as its own process: the config file is written into `folder` and
// the value returned goes into QT_QPA_PLATFORM. Windows get no frame, so a
// maximised window is exactly its monitor's size.
#pragma once

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSize>
#include <QString>

struct OffscreenScreen {
  QString name;
  QSize size;
};

// The monitors sit side by side in the order given. The platform lists them by
// name and takes the first listed as the primary one, so give the primary the
// name that sorts first.
inline QString offscreenPlatform(const QString& folder, const QList<OffscreenScreen>& screens) {
  QJsonArray list;
  int x = 0;
  for (const OffscreenScreen& screen : screens) {
    list.append(QJsonObject{{"name", screen.name},
                            {"x", x},
                            {"y", 0},
                            {"width", screen.size.width()},
                            {"height", screen.size.height()},
                            {"logicalDpi", 96},
                            {"logicalBaseDpi", 96},
                            {"dpr", 1}});
    x += screen.size.width();
  }
  const QString path = QDir(folder).filePath(QStringLiteral("offscreen-screens.json"));
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) {
    file.write(QJsonDocument(QJsonObject{{"windowFrameMargins", false}, {"screens", list}}).toJson());
  }
  return QStringLiteral("offscreen:configfile=") + path;
}

// One monitor of the till's design size.
inline QString offscreenPlatform(const QString& folder) {
  return offscreenPlatform(folder, {{QStringLiteral("TILL-1"), QSize(1440, 900)}});
}
