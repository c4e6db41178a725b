// The age check dialog's state: what it shows of the product under check and
// the other restricted items, its heading, note and born-by lines, its three
// columns of chips, and the one decision a tap makes. The first tap decides
// and answers; later taps change nothing, and nothing else closes it.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

#include "features/sale/domain/age_check.h"
#include "features/sale_screen/domain/scan/id_check.h"

class AgeCheckPrompt : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The sale screen opens the age check")
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(QString productName READ productName NOTIFY changed)
  Q_PROPERTY(QString tag READ tag NOTIFY changed)
  Q_PROPERTY(bool tagIsTobacco READ tagIsTobacco NOTIFY changed)
  // The words beside the product being checked; each of `others` has its own.
  Q_PROPERTY(QString status READ status CONSTANT)
  Q_PROPERTY(QVariantList others READ others NOTIFY changed)
  Q_PROPERTY(QString heading READ heading NOTIFY changed)
  Q_PROPERTY(QString bornNote READ bornNote NOTIFY changed)
  Q_PROPERTY(QString dateLines READ dateLines NOTIFY changed)
  Q_PROPERTY(bool bornBan READ bornBan NOTIFY changed)
  Q_PROPERTY(QVariantList verifiedChips READ verifiedChips NOTIFY changed)
  Q_PROPERTY(QVariantList bornLaterChips READ bornLaterChips NOTIFY changed)
  Q_PROPERTY(QVariantList refusalChips READ refusalChips NOTIFY changed)
  Q_PROPERTY(QString decided READ decided NOTIFY changed)

 public:
  using QObject::QObject;

  // Shows the check for the plan and calls `onAnswer` once, with the answer of the first chip tapped.
  void open(const IdCheckPlan& plan, std::function<void(const AgeCheckAnswer&)> onAnswer);
  // The screen went away: hides the check, which answers as refused for no ID.
  void dismiss();

  [[nodiscard]] bool shown() const { return _shown; }
  [[nodiscard]] QString productName() const { return _plan.productName; }
  [[nodiscard]] QString tag() const { return _plan.tag.toUpper(); }
  [[nodiscard]] bool tagIsTobacco() const { return tag().startsWith(QStringLiteral("TOBACCO")); }
  [[nodiscard]] QString status() const { return QStringLiteral("ID needed"); }
  // The first three other items: {tag, name, tobacco, status}.
  [[nodiscard]] QVariantList others() const;
  [[nodiscard]] QString heading() const;
  [[nodiscard]] QString bornNote() const;
  [[nodiscard]] QString dateLines() const { return _plan.dateLines.join(QLatin1Char('\n')); }
  [[nodiscard]] bool bornBan() const { return _plan.askBan; }
  // Each chip: {key, label}.
  [[nodiscard]] QVariantList verifiedChips() const;
  [[nodiscard]] QVariantList bornLaterChips() const;
  [[nodiscard]] QVariantList refusalChips() const;
  [[nodiscard]] QString decided() const { return _decided; }

  // The answer a chip's key stands for, or none for an unknown key.
  [[nodiscard]] std::optional<AgeCheckAnswer> answerOf(const QString& key) const;
  Q_INVOKABLE void decide(const QString& key);

 signals:
  void changed();

 private:
  [[nodiscard]] int lookAge() const { return _plan.lookAge.value_or(25); }

  bool _shown = false;
  IdCheckPlan _plan;
  QString _decided;
  std::function<void(const AgeCheckAnswer&)> _onAnswer;
};
