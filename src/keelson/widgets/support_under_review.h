// What the support request view says: whether the request still waits to be
// sent (the till is offline) or is with the support team, and the facts shown
// about it (when it was sent, its support number).
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

#include "keelson/support_request.h"

QString supportReviewSentence(const SupportRequest& request);
// A crossed-out cloud while queued, a clock once with the team.
QString supportReviewIcon(const SupportRequest& request);
// The "SENT" fact on the shop's clock, or none when it is not shown.
std::optional<QString> supportSentText(const SupportRequest& request);
// The "YOUR SUPPORT NUMBER" fact, or none while queued.
std::optional<QString> supportNumberText(const SupportRequest& request);

class SupportUnderReviewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The support number: a whole number, or null/undefined while queued.
  Q_PROPERTY(QVariant number READ number WRITE setNumber NOTIFY changed)
  // When the request was sent (any zone: it is shown on the shop's clock); invalid when unknown.
  Q_PROPERTY(QDateTime sentAt READ sentAt WRITE setSentAt NOTIFY changed)
  Q_PROPERTY(bool queued READ queued NOTIFY changed)
  Q_PROPERTY(QString sentence READ sentence NOTIFY changed)
  Q_PROPERTY(QString icon READ icon NOTIFY changed)
  Q_PROPERTY(bool showSentAt READ showSentAt NOTIFY changed)
  Q_PROPERTY(QString sentAtText READ sentAtText NOTIFY changed)
  Q_PROPERTY(QString numberText READ numberText NOTIFY changed)

 public:
  using QObject::QObject;

  [[nodiscard]] QVariant number() const;
  void setNumber(const QVariant& number);
  [[nodiscard]] QDateTime sentAt() const;
  void setSentAt(const QDateTime& sentAt);

  [[nodiscard]] bool queued() const { return _request.queued(); }
  [[nodiscard]] QString sentence() const { return supportReviewSentence(_request); }
  [[nodiscard]] QString icon() const { return supportReviewIcon(_request); }
  [[nodiscard]] bool showSentAt() const { return supportSentText(_request).has_value(); }
  [[nodiscard]] QString sentAtText() const { return supportSentText(_request).value_or(QString()); }
  [[nodiscard]] QString numberText() const { return supportNumberText(_request).value_or(QString()); }

 signals:
  void changed();

 private:
  SupportRequest _request;
};
