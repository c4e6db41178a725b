// What the backend found out about a card payment that was cancelled or left
// off any sale: sent back to the card, or still charged and for a manager.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "features/payment/data/pending_card_store.h"

class QQuickItem;

class CardNews : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showCardNewsDialog")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString text READ text CONSTANT)
  // Still charged: the text is shown as an error.
  Q_PROPERTY(bool failure READ failure CONSTANT)

 public:
  explicit CardNews(AbandonedCard card, QObject* parent = nullptr) : QObject(parent), _card(std::move(card)) {}

  [[nodiscard]] QString title() const;
  [[nodiscard]] QString text() const;
  [[nodiscard]] bool failure() const;
  // No final answer came: whether the card was charged is not known.
  [[nodiscard]] bool unanswered() const;
  Q_INVOKABLE void dismiss();

 signals:
  void closed();

 private:
  AbandonedCard _card;
  bool _closed = false;
};

// Completes when staff close it; the caller then marks the news as told.
QCoro::Task<> showCardNewsDialog(QQuickItem* over, AbandonedCard card);
