// The root of the running till: it shows the till's own screens over the
// till's provider container and, while a training runs, a fresh set of
// screens over the training container, so every screen works unchanged in
// training. A training's screens and then its session go only after the
// frame in which the till's own screens came back, so nothing on screen still
// reads the training container when it is thrown away. After its first frame
// it journals the end of a training left running by the last run of the till.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

#include "app/routes/pos_app.h"
#include "keelson/platform/provider_container.h"

class QQuickWindow;
class TrainingSession;

class TillRoot : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the till's start-up")
  Q_PROPERTY(PosApp* app READ app NOTIFY appChanged)
  Q_PROPERTY(bool training READ training NOTIFY appChanged)
  // The training status bar's controller while a training runs, else none;
  // none too on a sale screen whose layout has a status line of its own.
  Q_PROPERTY(QObject* bar READ bar NOTIFY barChanged)

 public:
  using MakeApp = std::function<std::unique_ptr<PosApp>(ProviderContainer&)>;

  // `till` is the till's own container and must outlive the root.
  explicit TillRoot(ProviderContainer& till, MakeApp makeApp = {}, QObject* parent = nullptr);
  ~TillRoot() override;

  // The screens shown now: the training's while one runs, else the till's.
  [[nodiscard]] PosApp* app() const { return _app.get(); }
  [[nodiscard]] bool training() const { return _shown != nullptr; }
  [[nodiscard]] QObject* bar() const;

  // The window whose frames the root waits for; without one (tests) "after
  // the next frame" is the next turn of the event loop.
  void setWindow(QQuickWindow* window);

 signals:
  void appChanged();
  void barChanged();

 private:
  void _follow();
  void _afterNextFrame(std::function<void()> then);

  ProviderContainer& _till;
  MakeApp _makeApp;
  // Keeps the till's background services running while a training is shown.
  std::shared_ptr<QObject> _services;
  std::unique_ptr<PosApp> _app;
  // The session whose container the screens show, none on the till's own.
  std::shared_ptr<TrainingSession> _shown;
  std::unique_ptr<QObject> _bar;
  // Screens left behind by a swap, until the next frame has been drawn.
  std::vector<std::unique_ptr<QObject>> _leaving;
  QPointer<QQuickWindow> _window;
  bool _leftOverClosed = false;
};
