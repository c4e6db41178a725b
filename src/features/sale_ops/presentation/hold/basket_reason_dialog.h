// The question before the whole open sale is held or voided: a summary of the
// sale with its total and, when the shop wants a reason for that action, the
// till's reason picker: the shop's reasons as chips or a box to type one when
// it has none. A tapped chip only picks the reason; the confirm button holds
// or voids, so a slip of the finger on a chip commits nothing. Closing
// answers nothing and the sale stays as it was.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale/domain/basket.h"
#include "features/shift/presentation/reason_lists.h"
#include "features/shift/presentation/reason_picker.h"
#include "keelson/cash/till_settings.h"
#include "keelson/platform/clock.h"

class QQuickItem;

// Which question: its title, button and keys, and the reason kind the shop's
// required-reasons list names.
struct BasketReasonUse {
  QString title;
  QString confirmLabel;
  QString keyPrefix;
  QString confirmKey;
  QString reasonKind;

  [[nodiscard]] static BasketReasonUse hold();
  [[nodiscard]] static BasketReasonUse voidSale();
};

class BasketReasonController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showHoldSaleDialog or showVoidTransactionDialog")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString confirmLabel READ confirmLabel CONSTANT)
  Q_PROPERTY(QString keyPrefix READ keyPrefix CONSTANT)
  Q_PROPERTY(QString confirmKey READ confirmKey CONSTANT)
  Q_PROPERTY(QString summary READ summary CONSTANT)
  Q_PROPERTY(QString total READ total CONSTANT)
  Q_PROPERTY(Face face READ face NOTIFY faceChanged)
  Q_PROPERTY(QVariantList chips READ chips NOTIFY faceChanged)
  Q_PROPERTY(QVariant chosen READ chosen NOTIFY chosenChanged)
  Q_PROPERTY(QString typed READ typed WRITE setTyped NOTIFY typedChanged)
  Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY typedChanged)

 public:
  // No reason needed, or the reason picker's faces.
  enum class Face { None, Loading, Chips, Typed };
  Q_ENUM(Face)

  // `itemCount` counts the live lines' items; `totalPence` is the subtotal less discount.
  BasketReasonController(BasketReasonUse use, ReasonList* reasons, bool needsReason, int itemCount,
                         std::int64_t totalPence, QObject* parent = nullptr);

  [[nodiscard]] QString title() const { return _use.title; }
  [[nodiscard]] QString confirmLabel() const { return _use.confirmLabel; }
  [[nodiscard]] QString keyPrefix() const { return _use.keyPrefix; }
  [[nodiscard]] QString confirmKey() const { return _use.confirmKey; }
  [[nodiscard]] QString summary() const { return _summary; }
  [[nodiscard]] QString total() const;
  [[nodiscard]] Face face() const;
  [[nodiscard]] QVariantList chips() const { return _picker->chips(); }
  [[nodiscard]] QVariant chosen() const { return _chosen ? QVariant(_chosen->id.value_or(QString())) : QVariant(); }
  [[nodiscard]] QString typed() const { return _picker->typed(); }
  void setTyped(const QString& text) { _picker->setTyped(text); }
  // The answer the confirm button would give now, or none yet.
  [[nodiscard]] std::optional<ReasonAnswer> current() const;
  [[nodiscard]] bool canConfirm() const { return current().has_value(); }

  [[nodiscard]] bool isClosed() const { return _closed; }
  [[nodiscard]] const std::optional<ReasonAnswer>& answer() const { return _answer; }

  // A chip: picks that reason, or another in its place; the confirm button answers.
  Q_INVOKABLE void choose(const QString& id);
  Q_INVOKABLE void confirm();
  Q_INVOKABLE void dismiss();

 signals:
  void faceChanged();
  void chosenChanged();
  void typedChanged();
  void closed();

 private:
  void _finish(std::optional<ReasonAnswer> answer);

  BasketReasonUse _use;
  bool _needsReason = true;
  QString _summary;
  std::int64_t _totalPence = 0;
  // The reasons to tap or the box to type one in.
  QPointer<ReasonList> _reasons;
  ReasonPicker* _picker;
  std::optional<ReasonAnswer> _chosen;
  bool _closed = false;
  std::optional<ReasonAnswer> _answer;
};

// Asks before the open sale is held: its reason, or none when closed.
// `settings` are the shop's, or none while they load (the defaults apply).
QCoro::Task<std::optional<ReasonAnswer>> showHoldSaleDialog(QQuickItem* over, BasketPtr basket, ShiftReasonLists& lists,
                                                            std::optional<TillSettings> settings);
// Asks before the whole open sale is voided, the same way.
QCoro::Task<std::optional<ReasonAnswer>> showVoidTransactionDialog(QQuickItem* over, BasketPtr basket,
                                                                   ShiftReasonLists& lists,
                                                                   std::optional<TillSettings> settings);
