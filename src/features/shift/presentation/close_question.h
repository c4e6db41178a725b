// The yes/no question asked before a step that cannot be undone ("Do a safe
// drop?", "Do you want to perform end of day?"). Only its two buttons answer
// it; any other ending counts as no.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <utility>

#include <qcoro/qcorotask.h>

class QQuickItem;

class CloseQuestion : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showCloseQuestion")
  Q_PROPERTY(QString question READ question CONSTANT)
  Q_PROPERTY(QString yesLabel READ yesLabel CONSTANT)

 public:
  CloseQuestion(QString question, QString yesLabel, QObject* parent = nullptr)
      : QObject(parent), _question(std::move(question)), _yesLabel(std::move(yesLabel)) {}

  [[nodiscard]] QString question() const { return _question; }
  [[nodiscard]] QString yesLabel() const { return _yesLabel; }
  [[nodiscard]] bool isClosed() const { return _closed; }
  [[nodiscard]] bool yes() const { return _yes; }

  Q_INVOKABLE void answer(bool yes);

 signals:
  void closed();

 private:
  QString _question;
  QString _yesLabel;
  bool _closed = false;
  bool _yes = false;
};

QCoro::Task<bool> showCloseQuestion(QQuickItem* over, QString question, QString yesLabel = QStringLiteral("Yes"));
