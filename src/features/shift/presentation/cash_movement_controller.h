// The cash movement dialog: a paid in, a paid out (a supplier paid against
// an invoice among them), a safe drop into a numbered can or a float top-up,
// keyed by hand outside a sale and recorded as one cash movement. Every text,
// amount and flag the dialog shows is decided here; the caller gets what was
// recorded for its message, the drawer and the slip.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/shift/data/shift_repository.h"
#include "features/shift/presentation/count_screen_inputs.h"
#include "features/shift/presentation/new_supplier_controller.h"
#include "keelson/cash/cash_movement_type.h"

class QQuickItem;

// A cash movement once it is recorded.
struct CashMovementAnswer {
  std::int64_t amountPence = 0;
  std::optional<QString> approvedById{};
  std::optional<QString> reason{};  // the slip's reason line
  std::optional<QString> slipNumber{};
  QString staffId{};
  std::optional<QString> supplier{};  // the name of the supplier paid

  bool operator==(const CashMovementAnswer&) const = default;
};

// What the dialog is opened with beyond its inputs.
struct CashMovementOpening {
  CashMovementType type = CashMovementType::paidIn;
  std::optional<QString> approverId{};
  // An amount keyed on the sale screen before the key.
  std::optional<std::int64_t> startPence{};
  // Opened on the supplier choice of a paid out.
  bool supplier = false;
};

class CashMovementController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showCashMovementDialog")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(bool safeDrop READ safeDrop CONSTANT)
  Q_PROPERTY(bool noteShown READ noteShown CONSTANT)
  // {key, name, picked} of each reason chip.
  Q_PROPERTY(QVariantList choices READ choiceItems NOTIFY choicesChanged)
  Q_PROPERTY(bool typedReasonShown READ typedReasonShown NOTIFY choicesChanged)
  Q_PROPERTY(bool supplierMode READ supplierMode NOTIFY choicesChanged)
  Q_PROPERTY(QString amountText READ amountText NOTIFY entryChanged)
  Q_PROPERTY(QString reference READ reference NOTIFY entryChanged)
  Q_PROPERTY(QString typedReason READ typedReason NOTIFY entryChanged)
  Q_PROPERTY(QString note READ note NOTIFY entryChanged)
  Q_PROPERTY(bool padOnReference READ padOnReference NOTIFY entryChanged)
  Q_PROPERTY(QString supplierText READ supplierText NOTIFY supplierChanged)
  // {key, name} of each supplier offered under the search field.
  Q_PROPERTY(QVariantList supplierOffers READ supplierOfferItems NOTIFY supplierChanged)
  Q_PROPERTY(bool offersShown READ offersShown NOTIFY supplierChanged)
  Q_PROPERTY(QString mainKey READ mainKey NOTIFY stateChanged)
  Q_PROPERTY(QString mainLabel READ mainLabel NOTIFY stateChanged)
  Q_PROPERTY(QString mainKind READ mainKind NOTIFY stateChanged)
  Q_PROPERTY(bool mainEnabled READ mainEnabled NOTIFY stateChanged)
  Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
  Q_PROPERTY(bool closeEnabled READ closeEnabled NOTIFY stateChanged)
  Q_PROPERTY(QString failure READ failure NOTIFY stateChanged)
  // The safe drop's "Is this amount correct?" is being asked.
  Q_PROPERTY(bool checkingAmount READ checkingAmount NOTIFY stateChanged)
  Q_PROPERTY(NewSupplierController* newSupplier READ newSupplier NOTIFY newSupplierChanged)

 public:
  enum class Pad { amount, reference };

  CashMovementController(CountScreenInputs inputs, CashMovementOpening opening, QObject* parent = nullptr);

  [[nodiscard]] QString title() const { return labelOf(_type); }
  [[nodiscard]] bool safeDrop() const { return _type == CashMovementType::safeDrop; }
  [[nodiscard]] bool noteShown() const;
  // ("supplier" or "r:" and a reason id, the name) of each choice.
  [[nodiscard]] QList<std::pair<QString, QString>> choices() const;
  [[nodiscard]] QVariantList choiceItems() const;
  [[nodiscard]] bool typedReasonShown() const;
  [[nodiscard]] bool supplierMode() const { return _picked == QLatin1String("supplier"); }
  [[nodiscard]] std::optional<std::int64_t> amountPence() const;
  [[nodiscard]] QString amountText() const;
  [[nodiscard]] QString reference() const { return _reference; }
  [[nodiscard]] QString typedReason() const { return _typedReason; }
  [[nodiscard]] QString note() const { return _note; }
  [[nodiscard]] Pad pad() const { return _pad; }
  [[nodiscard]] bool padOnReference() const { return _pad == Pad::reference; }
  [[nodiscard]] QString supplierText() const { return _supplierText; }
  [[nodiscard]] const std::optional<TillSupplier>& chosenSupplier() const { return _supplier; }
  [[nodiscard]] QList<TillSupplier> offers() const;
  [[nodiscard]] QVariantList supplierOfferItems() const;
  [[nodiscard]] bool offersShown() const { return _offersShown && !offers().isEmpty(); }
  [[nodiscard]] QString mainKey() const;
  [[nodiscard]] QString mainLabel() const;
  [[nodiscard]] QString mainKind() const {
    return supplierMode() ? QStringLiteral("success") : QStringLiteral("primary");
  }
  [[nodiscard]] bool mainEnabled() const;
  [[nodiscard]] bool saving() const { return _saving; }
  // A movement being saved holds the dialog open, so it always gets its answer.
  [[nodiscard]] bool closeEnabled() const { return !_saving; }
  [[nodiscard]] QString failure() const { return _failure; }
  [[nodiscard]] bool checkingAmount() const { return _checkingAmount; }
  [[nodiscard]] NewSupplierController* newSupplier() const { return _newSupplier; }
  [[nodiscard]] bool isClosed() const { return _closed; }
  [[nodiscard]] const std::optional<CashMovementAnswer>& answer() const { return _answer; }

  // A keypad key: "0".."9", "del" or "clear".
  Q_INVOKABLE void key(const QString& key);
  // A tap on a chip: picks its choice, or un-picks the one picked.
  Q_INVOKABLE void pick(const QString& choiceId);
  // The reference field got the focus (or, for a safe drop, its box was tapped).
  Q_INVOKABLE void padToReference();
  // A tap on the amount box.
  Q_INVOKABLE void tapAmount();
  // Text typed on a keyboard or sent by a scanner into a field.
  Q_INVOKABLE void setReference(const QString& text);
  Q_INVOKABLE void setTypedReason(const QString& text);
  Q_INVOKABLE void setNote(const QString& text);
  Q_INVOKABLE void setSupplierText(const QString& text);
  Q_INVOKABLE void showOffers(bool shown);
  Q_INVOKABLE void pickSupplier(int offer);
  // "New supplier".
  Q_INVOKABLE void askNewSupplier();
  // The main button: "Next", or saving.
  Q_INVOKABLE void main();
  // The answer to "Is this amount correct?".
  Q_INVOKABLE void answerAmountCheck(bool correct);
  Q_INVOKABLE void dismiss();

  QCoro::Task<> save();

 signals:
  void choicesChanged();
  void entryChanged();
  void supplierChanged();
  void stateChanged();
  void newSupplierChanged();
  // The reference field should take the focus, or give it up.
  void referenceFocus(bool focused);
  void closed();

 private:
  [[nodiscard]] bool reasonNeeded() const;
  [[nodiscard]] bool reasonGiven() const;
  [[nodiscard]] QString pickedName() const;
  [[nodiscard]] std::optional<QString> reasonText() const;
  [[nodiscard]] std::optional<QString> trimmedReference() const;
  [[nodiscard]] std::optional<QString> slipLine(const std::optional<QString>& reasonText) const;
  void chooseSupplier(const TillSupplier& supplier);
  void sendPadTo(Pad pad);
  QCoro::Task<> record();
  void finish(std::optional<CashMovementAnswer> answer);

  CountScreenInputs _inputs;
  CashMovementType _type;
  std::optional<QString> _approverId;
  TillSettings _settings;
  std::unique_ptr<ShiftWatch> _settingsWatch;
  QString _amount;
  QString _picked;
  Pad _pad;
  std::optional<TillSupplier> _supplier;
  QString _supplierText;
  bool _offersShown = false;
  QString _reference;
  QString _typedReason;
  QString _note;
  bool _saving = false;
  bool _checkingAmount = false;
  QString _failure;
  QPointer<NewSupplierController> _newSupplier;
  bool _closed = false;
  std::optional<CashMovementAnswer> _answer;
};

// Shows the dialog over `over`: the movement recorded, or none when closed.
QCoro::Task<std::optional<CashMovementAnswer>> showCashMovementDialog(QQuickItem* over, CountScreenInputs inputs,
                                                                      CashMovementOpening opening);
