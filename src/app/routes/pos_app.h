// The till's application root inside one session container: it starts the
// service controller, follows the eight values the router watches and always
// shows the screen their state calls for, with that screen's controller.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <vector>

#include "app/routes/app_watch.h"
#include "app/routes/route_rules.h"
#include "app/routes/route_table.h"
#include "keelson/platform/provider_container.h"

class PosApp : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the till's start-up")
  Q_PROPERTY(QString location READ location NOTIFY screenChanged)
  Q_PROPERTY(QString screenTitle READ screenTitle NOTIFY screenChanged)
  Q_PROPERTY(QUrl screen READ screen NOTIFY screenChanged)
  Q_PROPERTY(bool mayClose READ mayClose NOTIFY screenChanged)
  Q_PROPERTY(QObject* controller READ controller NOTIFY screenChanged)
  Q_PROPERTY(int refreshCount READ refreshCount NOTIFY refreshed)
  // "touch" or "keyboard": whether the on-screen keyboard serves the fields.
  Q_PROPERTY(QString inputMode READ inputMode NOTIFY refreshed)

 public:
  // The container must outlive the app root.
  explicit PosApp(ProviderContainer& container, RouteTable routes = tillRoutes(), QObject* parent = nullptr);
  ~PosApp() override;

  [[nodiscard]] const QString& location() const { return _location; }
  [[nodiscard]] QString screenTitle() const;
  [[nodiscard]] QUrl screen() const;
  [[nodiscard]] bool mayClose() const;
  [[nodiscard]] QObject* controller() const { return _controller; }
  // Raised on every change of a watched value.
  [[nodiscard]] int refreshCount() const { return _refreshCount; }
  [[nodiscard]] QString inputMode() const;

  // Goes to `path`, or where the redirect sends the till instead.
  Q_INVOKABLE void go(const QString& path);

  // The watched values as they are now.
  [[nodiscard]] RouteState routeState();

 signals:
  void screenChanged();
  void refreshed();

 private:
  void watchValues();
  // Keeps the customer display's runner, built again whenever what it is
  // made from is replaced.
  void runDisplay();
  void refresh();
  void navigate(const QString& path);

  ProviderContainer& _container;
  RouteTable _routes;
  std::shared_ptr<QObject> _services;
  std::unique_ptr<AppWatch> _watch;
  QString _location;
  QPointer<QObject> _controller;
  int _refreshCount = 0;
  std::vector<QMetaObject::Connection> _connections;
  std::vector<ProviderContainer::Watch> _watches;
  std::shared_ptr<QObject> _displayRunner;
  ProviderContainer::Watch _displayWatch;
};
