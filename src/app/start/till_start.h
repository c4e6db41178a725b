// The start routine of the till process: it asks the composition root for
// the session's bindings, makes the session container and the app root over
// it, and when any of that fails shows the start-up error screen, whose
// "Try again" runs the whole routine again from the beginning.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

#include "app/routes/pos_app.h"
#include "app/start/composition_root.h"
#include "app/training/screens/till_root.h"

class TillStart : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the till's start-up")
  Q_PROPERTY(bool running READ running NOTIFY phaseChanged)
  Q_PROPERTY(bool failed READ failed NOTIFY phaseChanged)
  Q_PROPERTY(QString message READ message NOTIFY phaseChanged)
  // The screens shown: the till's, or a training's while one runs.
  Q_PROPERTY(PosApp* app READ app NOTIFY appChanged)
  // The training status bar's controller while a training runs, else none.
  Q_PROPERTY(QObject* trainingBar READ trainingBar NOTIFY trainingBarChanged)
  // The frames around every screen: the update gate's controller and the
  // remote-support controller of the running session, none otherwise.
  Q_PROPERTY(QObject* updates READ updates NOTIFY phaseChanged)
  Q_PROPERTY(QObject* remoteSupport READ remoteSupport NOTIFY phaseChanged)

 public:
  enum class Phase { starting, running, failed };
  Q_ENUM(Phase)

  static inline const QString kFallbackMessage =
      QStringLiteral("The till’s local storage could not be opened. Details are in the log.");

  explicit TillStart(StartOptions options, QObject* parent = nullptr);
  ~TillStart() override;

  [[nodiscard]] Phase phase() const { return _phase; }
  [[nodiscard]] bool running() const { return _phase == Phase::running; }
  [[nodiscard]] bool failed() const { return _phase == Phase::failed; }
  [[nodiscard]] const QString& message() const { return _message; }
  [[nodiscard]] PosApp* app() const { return _root ? _root->app() : nullptr; }
  [[nodiscard]] TillRoot* root() const { return _root.get(); }
  [[nodiscard]] QObject* trainingBar() const { return _root ? _root->bar() : nullptr; }
  [[nodiscard]] ProviderContainer* container() const { return _container.get(); }
  [[nodiscard]] QObject* updates() const;
  [[nodiscard]] QObject* remoteSupport() const;

  // Runs the start routine; completes once the till runs or the error screen
  // shows. Also the restart hook's routine while this object lives.
  QCoro::Task<> start();
  // The error screen's "Try again": the routine again, from the beginning.
  Q_INVOKABLE void retry();
  // Ends the session: the app root, the container and the services go.
  void shutDown();
  // The window drew its first frame of the running till's screens.
  void firstFrameShown();

 signals:
  void phaseChanged();
  void appChanged();
  // The root swapped the screens between the till's and a training's; the
  // screen shown is made again over the new app.
  void screensSwapped();
  void trainingBarChanged();

 private:
  void tearDown();
  void setPhase(Phase phase, QString message = {});

  StartOptions _options;
  Phase _phase = Phase::starting;
  QString _message;
  // Declared so that the root goes first, then the container, then what the
  // start made.
  std::shared_ptr<StartContext> _context;
  std::unique_ptr<ProviderContainer> _container;
  std::unique_ptr<TillRoot> _root;
  quint64 _run = 0;
};
