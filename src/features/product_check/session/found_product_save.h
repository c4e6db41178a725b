// Saving a product that a check found for a barcode the shop lacks, for
// every form that adds one: the cloud adds it to the shop's catalogue; when
// the cloud cannot be reached (or nobody knew the code) the till writes it to
// its own catalogue, which reaches the cloud through the normal sync. A new
// product is then journalled as a quick add and given its first stock count.
//
// The cloud add is waited for until its request ends, however slow: the till
// adds its own product only once the cloud's answer (or the request's end
// without one) is in, so one barcode never ends as two products. A save may
// be tried again after a failure. A cloud add whose answer was cut or failed
// may still have reached the cloud, so before the next add the code is
// looked up again: a product the earlier try made is taken as the answer,
// never added a second time.
#pragma once

#include <QObject>
#include <QList>
#include <QString>

#include <cstdint>
#include <exception>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/auth/domain/staff_member.h"
#include "features/product_check/domain/found_online_draft.h"
#include "features/sale/data/catalogue_repository.h"
#include "features/sale/data/shared_catalogue_repository.h"
#include "features/sale/domain/price_check_lookup.h"
#include "features/sale/domain/tax_rate.h"
#include "features/stock/data/stock_repository.h"
#include "keelson/catalogue/department.h"
#include "keelson/widgets/toasts.h"

// Where the save tells staff what went only half right.
class FoundProductNotices {
 public:
  virtual ~FoundProductNotices() = default;
  virtual void toast(QString message, ToastKind kind) = 0;
};

struct FoundProductSaveServices {
  CatalogueRepository& catalogue;
  SharedCatalogueRepository& shared;
  StockRepository& stock;
  FoundProductNotices& notices;
};

// One save of a product being added.
struct FoundProductAdd {
  FoundOnlineDraft draft;
  // The code that was checked.
  QString code{};
  // Whoever approved adding products; the cloud add and the journal name them.
  StaffMember approver{};
  // The signed-in member of staff; none when nobody is.
  std::optional<QString> staffId{};
  std::int64_t pricePence = 0;
  // False when nobody knew the code: it is added on the till straight away.
  bool throughCloud = true;
  QList<Department> departments{};
  QList<TaxRate> taxRates{};
  // The words a failed quick-add journal is reported under.
  QString journalPhrase{};
};

struct FoundProductSaved {
  AddedProduct added{};
  // Written to the till's own catalogue (and journalled there).
  bool locally = false;
};

// True for a passed time limit and for a cloud that could not be reached:
// the failures after which the product is added on the till.
[[nodiscard]] bool cloudUnreachable(const std::exception_ptr& error);

class FoundProductSave final : public QObject {
 public:
  static inline const QString kCheckPrice = QStringLiteral("It’s already in your products. Check its price.");
  static inline const QString kNotSaved = QStringLiteral("Couldn’t save that. Try again.");
  static inline const QString kNotCounted = QStringLiteral("It’s added, but its stock wasn’t counted. Count it again.");
  static inline const QString kPluTaken = QStringLiteral("Another product already has this product code");
  static inline const QString kChooseCategory = QStringLiteral("Choose a category.");

  explicit FoundProductSave(FoundProductSaveServices services, QObject* parent = nullptr);

  // Saves the product: what was added (or that the cloud already had it as
  // one of the shop's products, with a warning when its price differs), or
  // none when this saver ended meanwhile. Throws what staff should read on
  // failure; a failing journal or stock count is only reported.
  QCoro::Task<std::optional<FoundProductSaved>> save(FoundProductAdd request);

  // A cloud add failed in a way that may have reached the cloud.
  [[nodiscard]] bool cloudMayHaveSaved() const { return _cloudMayHaveSaved; }

 private:
  // The shop's product for the code that a cloud add may have saved before
  // its answer was lost: the till's copy, then the cloud. None when neither
  // has it or the cloud cannot say.
  QCoro::Task<std::optional<AddedProduct>> savedMeanwhile(QString code);
  QCoro::Task<AddedProduct> addOffline(FoundProductAdd request);
  QCoro::Task<> countFirstStock(Product product, std::int64_t milli, QString staffId, bool weighed);

  FoundProductSaveServices _services;
  bool _cloudMayHaveSaved = false;
};
