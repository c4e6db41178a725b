// The question asked before this PC takes over a till another PC is using:
// where that till is, when it was last seen, whether someone may be selling
// on it now and whether it still has sales to send. Taking it over stops the
// other PC until it is approved again.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include "features/auth/domain/till_choice.h"
#include "keelson/platform/clock.h"

class QQuickItem;

class MoveTillController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by askToMoveTill")
  Q_PROPERTY(QString title READ title CONSTANT)
  // The paragraph as plain text: where the till is, then when it was last seen.
  Q_PROPERTY(QString paragraph READ paragraph CONSTANT)
  // The same paragraph word by word, each word a list of pieces
  // ({text, strong}), so the other PC's name can be drawn heavier while the
  // words wrap as one paragraph.
  Q_PROPERTY(QVariantList words READ words CONSTANT)
  Q_PROPERTY(bool recent READ recent CONSTANT)
  Q_PROPERTY(bool unsent READ unsent CONSTANT)

 public:
  // `now` is the backend's time with the till list, else the till's own.
  MoveTillController(TillChoice till, Instant now, QObject* parent = nullptr);

  [[nodiscard]] QString title() const;
  [[nodiscard]] QString paragraph() const;
  [[nodiscard]] QVariantList words() const;
  [[nodiscard]] bool recent() const;
  [[nodiscard]] bool unsent() const { return _till.hasUnsent; }
  [[nodiscard]] bool confirmed() const { return _confirmed; }

  // "Use it on this PC".
  Q_INVOKABLE void confirm();
  // The dialog closed, by its button or by a tap outside.
  Q_INVOKABLE void closed();

 signals:
  void dialogClosed();

 private:
  TillChoice _till;
  Instant _now;
  bool _confirmed = false;
};

// Opens the question over the screen that `over` belongs to; yes only when
// "Use it on this PC" was pressed. The shop's time zone must already be set.
QCoro::Task<bool> askToMoveTill(QQuickItem* over, Instant now, TillChoice till);
