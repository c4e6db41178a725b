// The panel over the sale screen while the open sale belongs to someone other
// than the person signed in: who started it, when and how it was left, its
// items and total, and two ways out, each behind an approval: take the sale
// over, or void it with a reason. It follows the till's left-open sale and
// shows only while there is one; every new left-open sale gets a fresh panel.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale/session/basket_notifier.h"
#include "features/shift/presentation/reason_lists.h"
#include "features/shift/presentation/reason_picker.h"
#include "keelson/widgets/toasts.h"

// The "h:mm am" or "HH:mm" time and the "Tue 15 Dec 2026, 9:05 am" day of
// an instant on the shop's clock.
[[nodiscard]] QString leftOpenTime(Instant at, bool use24h);
[[nodiscard]] QString leftOpenDay(Instant at, bool use24h);

struct LeftOpenServices {
  // Must outlive the panel.
  BasketNotifier* basket = nullptr;
  LeftOpenHolder* leftOpen = nullptr;
  // The shop's void reasons, live.
  QPointer<ReasonList> voidReasons{};
};

// What the panel asks of the session around it.
class LeftOpenSession {
 public:
  virtual ~LeftOpenSession() = default;
  [[nodiscard]] virtual bool use24h() const = 0;
  // The till's number, none while the till's identity is unknown.
  [[nodiscard]] virtual std::optional<int> tillNumber() const = 0;
  [[nodiscard]] virtual std::optional<QString> signedInId() const = 0;
  // The approval of a guarded step: the approver's staff id, or none when refused.
  virtual QCoro::Task<std::optional<QString>> approve(QString permission) = 0;
  // A change of the sale waits to be sent.
  virtual void queued() = 0;
  virtual void toast(QString message, ToastKind kind) = 0;
};

class LeftOpenPanelController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the till")
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  // One map per fact: label, value, key.
  Q_PROPERTY(QVariantList facts READ facts NOTIFY changed)
  // One map per live line: key, quantity, name, price, total.
  Q_PROPERTY(QVariantList items READ items NOTIFY changed)
  Q_PROPERTY(QString itemsSummary READ itemsSummary NOTIFY changed)
  Q_PROPERTY(QString total READ total NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(bool voidShown READ voidShown NOTIFY changed)
  Q_PROPERTY(bool voidApproving READ voidApproving NOTIFY changed)
  Q_PROPERTY(QVariantList voidFacts READ voidFacts NOTIFY changed)
  // The reason picker of the void view, while it shows.
  Q_PROPERTY(QVariant picker READ picker NOTIFY changed)

 public:
  // `session` must outlive the panel.
  LeftOpenPanelController(LeftOpenServices services, LeftOpenSession& session, QObject* parent = nullptr);

  [[nodiscard]] bool shown() const { return _s.leftOpen && _s.leftOpen->value().has_value(); }
  [[nodiscard]] QVariantList facts() const;
  [[nodiscard]] QVariantList items() const;
  [[nodiscard]] QString itemsSummary() const;
  [[nodiscard]] QString total() const;
  [[nodiscard]] bool busy() const { return _busy; }
  [[nodiscard]] QString error() const { return _error; }
  [[nodiscard]] bool voidShown() const { return _voidShown; }
  [[nodiscard]] bool voidApproving() const { return _voidApproving; }
  [[nodiscard]] QVariantList voidFacts() const;
  [[nodiscard]] QVariant picker() const;
  [[nodiscard]] ReasonPicker* reasonPicker() const { return _picker; }

  Q_INVOKABLE void addToSale() { auto run = takeOver(); }
  Q_INVOKABLE void startVoid();
  // A tap on the barrier: back to the panel from the void view.
  Q_INVOKABLE void back();

  QCoro::Task<> takeOver();
  QCoro::Task<> voidSale(ReasonAnswer reason);

 signals:
  void changed();
  // The sale was taken over: the focus goes back to the sale screen.
  void done();

 private:
  void reset();
  void closePicker();
  [[nodiscard]] std::optional<QString> approverToRecord(const QString& approver) const;
  [[nodiscard]] QString startedLine() const;

  LeftOpenServices _s;
  LeftOpenSession& _session;
  bool _busy = false;
  QString _error;
  bool _voidShown = false;
  bool _voidApproving = false;
  QPointer<ReasonPicker> _picker;
  // Bumped for every new left-open sale, so a step of an earlier panel stops.
  int _generation = 0;
};
