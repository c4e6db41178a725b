// The action keys a layout places in the standard look: what each key shows
// (its words, colours and whether it may be used now) and what a tap runs.
// The keys of actions switched off on this till are left out by the
// placement; a tap on a key that may not be used does nothing.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "keelson/pos_template/pos_template.h"
#include "keelson/pos_template/till_action.h"

class ActionKeys : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the sale screen")
  // Moves on whenever what the keys show may have changed.
  Q_PROPERTY(int revision READ revision NOTIFY changed)

 public:
  // What the keys read of the session, and who runs their actions.
  class Session {
   public:
    virtual ~Session() = default;
    [[nodiscard]] virtual bool anyOnHold() const = 0;
    [[nodiscard]] virtual bool wastage() const = 0;
    // Runs the action of a key with the key's own words.
    virtual QCoro::Task<> run(TillAction action, std::optional<QString> keyLabel) = 0;
  };

  // `session` must outlive the keys.
  explicit ActionKeys(Session& session, QObject* parent = nullptr);

  void setLayout(const PosTemplate& layout);
  [[nodiscard]] int revision() const { return _revision; }

  // {words, colours (KeyColours), enabled} of the item's key; empty for an item without an action.
  Q_INVOKABLE QVariantMap key(const QString& itemId, int revision = 0) const;
  Q_INVOKABLE void tap(const QString& itemId);

 public slots:
  void refresh();

 signals:
  void changed();

 private:
  [[nodiscard]] std::optional<LayoutItem> itemOf(const QString& itemId) const;

  Session& _in;
  PosTemplate _layout;
  int _revision = 0;
};
