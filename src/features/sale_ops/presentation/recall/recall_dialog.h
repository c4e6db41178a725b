// The sales on hold in the whole shop, newest first, and the one tap that
// brings one back as the open sale (holding the open one first when it has
// lines). A failed recall leaves both sales as they were and says why.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale/domain/held_sale.h"

class BasketNotifier;
class QQuickItem;
class SaleRepository;
class SaleWatch;
class StaffRepository;

class RecallController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showRecallDialog")
  // True until the first list arrives.
  Q_PROPERTY(bool loading READ loading NOTIFY listChanged)
  // {id, key, title, subtitle, total} per held sale, in the list's order.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY listChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(QString error READ error NOTIFY busyChanged)

 public:
  // `approverId` goes unchanged to the recall: none when nobody approved it.
  // `notifier` must outlive the controller.
  RecallController(std::shared_ptr<SaleRepository> sales, BasketNotifier& notifier,
                   std::shared_ptr<StaffRepository> staff, std::optional<QString> approverId,
                   QObject* parent = nullptr);
  ~RecallController() override;

  [[nodiscard]] bool loading() const { return !_list.has_value(); }
  [[nodiscard]] QVariantList rows() const;
  [[nodiscard]] bool busy() const { return _busy; }
  [[nodiscard]] QString error() const { return _error; }

  [[nodiscard]] bool isClosed() const { return _closed; }
  // After a recall: the names of items left out because they are no longer sold.
  [[nodiscard]] const std::optional<QList<QString>>& recalled() const { return _recalled; }

  // A tap on a held sale's card.
  Q_INVOKABLE void recall(const QString& heldSaleId);
  QCoro::Task<> recallSale(QString heldSaleId);
  Q_INVOKABLE void dismiss();

 signals:
  void listChanged();
  void busyChanged();
  void closed();

 private:
  QCoro::Task<> _loadNames();
  void _finish();

  std::shared_ptr<SaleRepository> _sales;
  BasketNotifier* _notifier;
  std::shared_ptr<StaffRepository> _staff;
  std::optional<QString> _approverId;
  std::unique_ptr<SaleWatch> _watch;
  std::optional<QList<HeldSale>> _list;
  QHash<QString, QString> _names;
  bool _busy = false;
  QString _error;
  bool _closed = false;
  std::optional<QList<QString>> _recalled;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// "Some items are no longer sold, so they were left out: " and the names.
[[nodiscard]] QString leftOutWarning(const QList<QString>& names);

// Shows the recall dialog; after a recall that left items out, warns on the
// screen's toast. Answers the left-out names after a recall, none when closed.
QCoro::Task<std::optional<QList<QString>>> showRecallDialog(QQuickItem* over, std::shared_ptr<SaleRepository> sales,
                                                            BasketNotifier& notifier,
                                                            std::shared_ptr<StaffRepository> staff,
                                                            std::optional<QString> approverId);
