// The split key that starts a product check: its main part runs the source
// it shows, its arrow opens the list of sources to run one or to make one
// the default of this PC. The host form starts the checks and hands the key
// its control: whether a check runs, the source last run and whether a check
// may start now.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <optional>

#include "features/product_check/data/default_check.h"
#include "features/product_check/domain/check_source.h"

// The form a check key sits on, which runs the checks.
class CheckStarter {
 public:
  virtual void startCheck(CheckSource source) = 0;

 protected:
  ~CheckStarter() = default;
};

class CheckButton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(CheckButtonState)
  QML_UNCREATABLE("made by the form that hosts it")
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
  Q_PROPERTY(QString label READ label NOTIFY changed)
  Q_PROPERTY(QString icon READ icon NOTIFY changed)
  // The source the main part runs, by name.
  Q_PROPERTY(QString shown READ shownName NOTIFY changed)
  Q_PROPERTY(QString defaultSource READ defaultName NOTIFY changed)
  // One entry per source: name, label, description, shortLabel.
  Q_PROPERTY(QVariantList sources READ sources CONSTANT)

 public:
  // The default may be none: the key then offers "online" and keeps no default.
  CheckButton(DefaultCheck* defaults, CheckStarter& host, QObject* parent = nullptr);

  // The host's check control; `canStart` false disables the key.
  void setControl(bool busy, std::optional<CheckSource> lastSource, bool canStart);

  [[nodiscard]] bool busy() const { return _busy; }
  [[nodiscard]] bool enabled() const { return _canStart; }
  [[nodiscard]] CheckSource shownSource() const;
  [[nodiscard]] QString shownName() const { return nameOf(shownSource()); }
  [[nodiscard]] QString label() const;
  [[nodiscard]] QString icon() const { return iconOf(shownSource()); }
  [[nodiscard]] CheckSource defaultSource() const;
  [[nodiscard]] QString defaultName() const { return nameOf(defaultSource()); }
  [[nodiscard]] QVariantList sources() const;

  // Runs the shown source.
  Q_INVOKABLE void runShown();
  // Runs a source from the list; the default stays.
  Q_INVOKABLE void run(const QString& name);
  // Makes a source the default of this PC; the main part then offers it.
  Q_INVOKABLE void pickDefault(const QString& name);

 signals:
  void changed();

 private:
  void runSource(CheckSource source);

  QPointer<DefaultCheck> _defaults;
  CheckStarter& _host;
  bool _busy = false;
  std::optional<CheckSource> _lastSource;
  bool _canStart = false;
  bool _defaultJustSet = false;
};
