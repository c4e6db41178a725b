// The product search of a refund without a receipt: what is typed is searched
// once typing pauses, and only the answer to the latest words is shown.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>

#include <qcoro/qcorotask.h>

#include "keelson/catalogue/product.h"
#include "keelson/platform/clock.h"

class CatalogueRepository;

class NoReceiptSearch : public QObject {
  Q_OBJECT

 public:
  static constexpr Millis kPause{250};

  explicit NoReceiptSearch(CatalogueRepository& catalogue, QObject* parent = nullptr);
  ~NoReceiptSearch() override;

  // The words are long enough to search: the list shows instead of the lines.
  [[nodiscard]] bool listShown() const;
  // The products found as the list draws them: {id, key, name, barcode, price}.
  [[nodiscard]] QVariantList rows() const;
  // A product of the list by its id; none when it is not there.
  [[nodiscard]] const Product* found(const QString& productId) const;

  // The words in the box changed: searched once typing pauses.
  void typed(const QString& text);
  // A product was added: the box is empty again.
  void clear();
  // The window closed: answers still on their way are dropped.
  void stop() { _stopped = true; }

 signals:
  void changed();
  // The search failed: the staff-facing sentence.
  void failed(const QString& message);

 private:
  QCoro::Task<> _search(QString text);

  CatalogueRepository& _catalogue;
  QString _query;
  QList<Product> _products;
  int _generation = 0;
  Clock::TimerId _timer = 0;
  Clock* _timerClock = nullptr;
  bool _stopped = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
