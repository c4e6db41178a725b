// "Sales on hold" at the Z: the held sales of the tills taking part in the
// day's close, oldest first, each of which staff may void with a reason and
// the approval of someone allowed to void a sale. A day cannot be closed while
// any of them is on hold, so the dialog answers how many it voided and the Z
// reads its figures again.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/shift/presentation/reason_picker.h"
#include "keelson/json_fields.h"
#include "keelson/platform/clock.h"
#include "keelson/platform/value_notifier.h"

class QQuickItem;
class ReasonList;

// One sale on hold as the Z lists it.
struct HeldAtZSale {
  QString id{};
  QString tillId{};
  QString staffId{};
  std::int64_t totalPence = 0;
  std::int64_t itemCount = 0;
  Instant heldAt{};
  // The held basket; its "lines" carry each item's "name".
  OrderedJson basket = OrderedJson::object();

  bool operator==(const HeldAtZSale&) const = default;
};

// A till taking part in the Z and the name staff know it by.
struct HeldAtZTill {
  QString id{};
  QString name{};

  bool operator==(const HeldAtZTill&) const = default;
};

// What the dialog reads of the session and asks of it; the session
// implements it once.
class HeldAtZSession {
 public:
  virtual ~HeldAtZSession() = default;
  // Staff id to the name staff go by, for the till's shop; empty when the
  // till has no shop. May fail.
  virtual QCoro::Task<QHash<QString, QString>> staffNames() = 0;
  // Asks who approves voiding a sale: the approver's staff id, or none when
  // nobody approved.
  virtual QCoro::Task<std::optional<QString>> approveVoid() = 0;
  // Voids the open held sale and journals the void with its approver and
  // reason. Fails when the sale is no longer on hold.
  virtual QCoro::Task<void> voidHeldSale(QString heldSaleId, QString approverId, QString reason,
                                         std::optional<QString> reasonId) = 0;
  // Tells the sync status that a write is queued.
  virtual void writeQueued() = 0;
};

struct HeldAtZInputs {
  // The shop's open held sales, kept live by the session.
  std::shared_ptr<ValueNotifierOf<QList<HeldAtZSale>>> held;
  std::shared_ptr<HeldAtZSession> session;
  // The shop's void reasons; they outlive the dialog.
  ReasonList* voidReasons = nullptr;
};

class HeldAtZController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showHeldAtZDialog")
  // {id, key, voidKey, count, dayTag, items, heldLine, total} per held sale, oldest first.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY listChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
  Q_PROPERTY(QString error READ error NOTIFY stateChanged)
  // True while a held sale is being voided (the void view shows).
  Q_PROPERTY(bool voiding READ voiding NOTIFY stateChanged)
  // True while the approval is asked: the void view is not seen.
  Q_PROPERTY(bool hidden READ hidden NOTIFY stateChanged)
  Q_PROPERTY(QString formKey READ formKey NOTIFY stateChanged)
  Q_PROPERTY(QString selectedItems READ selectedItems NOTIFY stateChanged)
  Q_PROPERTY(QString selectedHeld READ selectedHeld NOTIFY stateChanged)
  Q_PROPERTY(QString selectedTotal READ selectedTotal NOTIFY stateChanged)
  Q_PROPERTY(Face face READ face NOTIFY reasonsChanged)
  // {value: id, label: name} of the shop's void reasons.
  Q_PROPERTY(QVariantList chips READ chips NOTIFY reasonsChanged)
  // The chosen reason's id, or undefined.
  Q_PROPERTY(QVariant chosen READ chosen NOTIFY reasonChanged)
  Q_PROPERTY(QString typed READ typed WRITE setTyped NOTIFY reasonChanged)
  Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY reasonChanged)

 public:
  // Waiting for the void reasons, the reasons as chips, or a box to type one.
  enum class Face { Loading, Chips, Typed };
  Q_ENUM(Face)

  // `tills` are the Z's tills, this till first.
  HeldAtZController(HeldAtZInputs inputs, QList<HeldAtZTill> tills, QObject* parent = nullptr);
  ~HeldAtZController() override;

  [[nodiscard]] QVariantList rows() const;
  [[nodiscard]] bool busy() const { return _busy; }
  [[nodiscard]] QString error() const { return _error.value_or(QString()); }
  [[nodiscard]] bool voiding() const { return _selected.has_value(); }
  [[nodiscard]] bool hidden() const { return _hidden; }
  [[nodiscard]] QString formKey() const;
  [[nodiscard]] QString selectedItems() const;
  [[nodiscard]] QString selectedHeld() const;
  [[nodiscard]] QString selectedTotal() const;
  [[nodiscard]] Face face() const;
  [[nodiscard]] QVariantList chips() const;
  [[nodiscard]] QVariant chosen() const;
  [[nodiscard]] QString typed() const { return _typed; }
  void setTyped(const QString& text);
  [[nodiscard]] bool canConfirm() const { return _reason.has_value() && !_busy; }

  // The held sales listed now, oldest first.
  [[nodiscard]] QList<HeldAtZSale> listed() const;
  [[nodiscard]] const std::optional<ReasonAnswer>& reason() const { return _reason; }
  [[nodiscard]] int voidedCount() const { return static_cast<int>(_voided.size()); }
  [[nodiscard]] bool isClosed() const { return _closed; }

  // The row's "Void": shows the void view of that sale.
  Q_INVOKABLE void pick(const QString& heldSaleId);
  // A reason chip: chooses it and voids a moment later; an empty id clears the choice.
  Q_INVOKABLE void choose(const QString& reasonId);
  // The void view's "Void" (typed reason).
  Q_INVOKABLE void confirm();
  QCoro::Task<> confirmVoid();
  // The void view's "Close": back to the list.
  Q_INVOKABLE void back();
  // The list's "Close": the dialog ends with the number voided.
  Q_INVOKABLE void close();
  // A tap outside the dialog's frame.
  Q_INVOKABLE void tapOutside();

  // The line under a held sale's items: when and by whom it was held, and on
  // which till when not this one.
  [[nodiscard]] QString heldLine(const HeldAtZSale& sale) const;

  // The pause after a chip is tapped, so the chosen chip shows before the void.
  static constexpr Millis kVoidAfterChoice{150};

 signals:
  void listChanged();
  void stateChanged();
  void reasonsChanged();
  void reasonChanged();
  // Once, when the dialog ends.
  void closed();

 private:
  QCoro::Task<> _loadNames();
  [[nodiscard]] std::optional<HeldAtZSale> _find(const QString& heldSaleId) const;
  void _clearReason();
  void _cancelTimer();
  void _finish();

  HeldAtZInputs _in;
  QList<HeldAtZTill> _tills;
  QPointer<ReasonList> _reasons;
  QHash<QString, QString> _staffNames;
  QSet<QString> _voided;
  bool _busy = false;
  std::optional<QString> _error;
  std::optional<HeldAtZSale> _selected;
  std::optional<ReasonAnswer> _reason;
  QString _typed;
  std::optional<QString> _approver;
  bool _hidden = false;
  bool _closed = false;
  Clock::TimerId _voidTimer = 0;
  Clock* _timerClock = nullptr;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// How a held sale's items are counted: "1 item", "3 items".
[[nodiscard]] QString heldItemCountText(std::int64_t count);
// The item names of a held basket, joined with ", ".
[[nodiscard]] QString heldItemNames(const OrderedJson& basket);
// "YESTERDAY" for a sale held the day before `today`, the day as "EEE d MMM"
// in capitals for an earlier one, none for today.
[[nodiscard]] std::optional<QString> heldDayTag(Instant heldAt, Instant today);

// Shows "Sales on hold" over `over` for the Z's tills (this till first) and
// answers how many sales it voided; 0 when none were, or there is no screen.
QCoro::Task<int> showHeldAtZDialog(QQuickItem* over, HeldAtZInputs inputs, QList<HeldAtZTill> tills);

// The step the Z close takes to clear the sales on hold of its tills; the
// session implements it with the dialog above.
class HeldSalesAtZStep {
 public:
  virtual ~HeldSalesAtZStep() = default;
  // Answers how many held sales were voided.
  virtual QCoro::Task<int> heldSalesAtZ(QQuickItem* over, QList<HeldAtZTill> tills) = 0;
};
