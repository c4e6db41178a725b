/*
 * Turns one filled-in form into a product of the shop, as a chain of coroutines driven by save().
 * A cloud add comes first when the request allows it; a cloud that cannot be reached leads to a
 * look-up of the code and then, if that finds nothing, to a write on the till. Both ways meet in
 * one result, which is then journalled if needed and given its stock count. The flag
 * _cloudMayHaveSaved is the only state carried from one try to the next, so a retry must use the
 * same saver.
 */
#include "features/product_check/session/found_product_save.h"

#include <QPointer>

#include <algorithm>
#include <utility>

#include "features/sale/data/time_limit.h"
#include "features/sale/domain/catalogue_exception.h"
#include "features/sale/domain/plu_rules.h"
#include "features/stock/domain/count_line.h"
#include "keelson/errors.h"
#include "keelson/ids.h"

bool cloudUnreachable(const std::exception_ptr& error) { return isTimeOutOrOffline(error); }

FoundProductSave::FoundProductSave(FoundProductSaveServices services, QObject* parent)
    : QObject(parent), _services(services) {}

// Answers with the added flag set, so save() goes on to journal and count the product as if this
// try had made it.
QCoro::Task<std::optional<AddedProduct>> FoundProductSave::savedMeanwhile(QString code) {
  // Both references are taken before the first wait, because the saver, and _services with it, may
  // be gone when the coroutine resumes.
  CatalogueRepository& catalogue = _services.catalogue;
  SharedCatalogueRepository& shared = _services.shared;
  try {
    auto finding = findScanned(catalogue, code);
    const ScannedProduct scanned = co_await finding;
    if (scanned.product) {
      auto sizing = catalogue.packSize(scanned.code);
      const std::int64_t pack = co_await sizing;
      // A pack size below 1 becomes 1, so a scan never stands for nothing: 0 gives 1, 6 stays 6.
      co_return AddedProduct{true, std::max<std::int64_t>(pack, 1), *scanned.product};
    }
  } catch (...) {
    // A failed read of the till's products does not end the search; the cloud is still asked.
    reportError(std::current_exception(), currentStack(), QStringLiteral("product check own products"));
  }
  std::optional<PriceCheckLookup> lookup;
  try {
    auto asking = shared.lookUpForPriceCheck(code);
    auto limited = withinLimit(std::move(asking), SharedCatalogueRepository::kLookUpLimit);
    lookup = co_await limited;
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    // A time-out or being offline is expected here and goes unreported. Whatever the error, the
    // caller gets none, the same answer as for a code nobody has.
    if (!isTimeOutOrOffline(error)) reportError(error, currentStack(), QStringLiteral("ask the cloud about a barcode"));
    co_return std::nullopt;
  }
  if (lookup) {
    if (const auto* ours = std::get_if<OursInTheCloud>(&*lookup)) {
      co_return AddedProduct{true, std::max<std::int64_t>(ours->packQty, 1), ours->product};
    }
  }
  co_return std::nullopt;
}

QCoro::Task<AddedProduct> FoundProductSave::addOffline(FoundProductAdd request) {
  QPointer<FoundProductSave> self(this);
  CatalogueRepository& catalogue = _services.catalogue;
  // The same id serves the draft, the clash check and the read-back after the write.
  const QString id = newId();
  const QString staffId = request.staffId.value_or(request.approver.id);
  const std::optional<ProductDraft> product =
      request.draft.offlineDraft(staffId, request.departments, id, request.pricePence, request.taxRates);
  if (!product) throw CatalogueException(kChooseCategory);
  // The holders read when the form opened may be stale, and the till cannot
  // move a PLU from another product the way the cloud does: read them again
  // just before the write and refuse a PLU that is taken by now.
  if (product->pluCode) {
    auto reading = catalogue.pluHolders();
    const QList<PluHolder> holders = co_await reading;
    if (PluRules::clash(*product->pluCode, holders, id)) throw CatalogueException(kPluTaken);
  }
  // The saver may have ended while the holders were read; nothing is written then.
  if (!self) throw CatalogueException(kNotSaved);
  auto saving = catalogue.saveProduct(*product, request.approver.id);
  co_await saving;
  auto reading = catalogue.productById(id);
  const std::optional<Product> saved = co_await reading;
  if (!saved) throw CatalogueException(kNotSaved);
  co_return AddedProduct{true, 1, *saved};
}

// Runs after the product exists, so a failure is reported and shown as a warning instead of
// failing the save.
QCoro::Task<> FoundProductSave::countFirstStock(Product product, std::int64_t milli, QString staffId, bool weighed) {
  StockRepository& stock = _services.stock;
  FoundProductNotices& notices = _services.notices;
  QPointer<FoundProductSave> self(this);
  try {
    const QList<CountLine> lines{CountLine::keyed(milli, 0, product.displayName(), product.id, weighed)};
    auto counting = stock.submitCount(lines, staffId);
    co_await counting;
  } catch (...) {
    reportError(std::current_exception(), currentStack(),
                QStringLiteral("count stock for a product added on the till"));
    if (self) notices.toast(kNotCounted, ToastKind::warning);
  }
}

QCoro::Task<std::optional<FoundProductSaved>> FoundProductSave::save(FoundProductAdd request) {
  QPointer<FoundProductSave> self(this);
  SharedCatalogueRepository& shared = _services.shared;
  CatalogueRepository& catalogue = _services.catalogue;
  // A reference into the coroutine's own copy of the request, so it stays valid across the waits
  // below.
  const FoundOnlineDraft& draft = request.draft;
  const QString code = request.code;

  std::optional<AddedProduct> already;
  if (_cloudMayHaveSaved) {
    auto checking = savedMeanwhile(code);
    already = co_await checking;
    if (!self) co_return std::nullopt;
  }
  std::optional<AddedProduct> added;
  bool locally = false;
  if (already) {
    // An earlier add reached the cloud though its answer was lost.
    added = already;
  } else {
    bool offline = !request.throughCloud;
    if (request.throughCloud) {
      PriceCheckAdd cloud;
      cloud.code = code;
      cloud.actorId = request.approver.id;
      cloud.pricePence = request.pricePence;
      cloud.barcode = draft.barcodeEdited();
      // Sent only when staff changed it: found by weight and left so sends nothing, switched to
      // single items sends false.
      if (draft.byWeight && *draft.byWeight != draft.found().soldByWeight) cloud.soldByWeight = draft.byWeight;
      cloud.categoryId = draft.category;
      cloud.ageRule = draft.idCheck;
      cloud.movePlu = draft.movePlu;
      cloud.name = draft.nameEdited();
      cloud.pluCode = draft.plu;
      cloud.vat = draft.vat;
      // C++ allows no co_await inside a catch block, so the failure is kept and handled after it.
      std::exception_ptr cloudFailure;
      bool refused = false;
      try {
        auto adding = shared.addFromPriceCheck(cloud);
        added = co_await adding;
      } catch (const CatalogueException&) {
        cloudFailure = std::current_exception();
        refused = true;
      } catch (...) {
        cloudFailure = std::current_exception();
      }
      if (!self) co_return std::nullopt;
      if (cloudFailure) {
        // Only the cloud's refusal says for sure that nothing was saved; a
        // cut or failed answer may come after the product was added.
        _cloudMayHaveSaved = !refused;
        if (!cloudUnreachable(cloudFailure)) std::rethrow_exception(cloudFailure);
        // None can also mean that the cloud still gives no answer; the till then adds the product
        // itself.
        auto checking = savedMeanwhile(code);
        already = co_await checking;
        if (!self) co_return std::nullopt;
        if (already) {
          added = already;
        } else {
          offline = true;
        }
      }
    }
    if (offline) {
      auto adding = addOffline(request);
      added = co_await adding;
      if (!self) co_return std::nullopt;
      locally = true;
    }
  }
  // Cleared only with a product in hand. If the cloud times out and the till's write then throws,
  // the flag stays set and the next try looks the code up first.
  _cloudMayHaveSaved = false;
  if (added->added) {
    // A product added on the till was journalled in the same write.
    if (!locally) {
      try {
        auto logging = catalogue.logQuickAdd(added->product.id, request.approver.id, request.staffId,
                                             request.pricePence);
        co_await logging;
      } catch (...) {
        reportError(std::current_exception(), currentStack(), request.journalPhrase);
      }
      if (!self) co_return std::nullopt;
    }
    // Only a missing amount skips the count; an amount of 0 is still submitted.
    if (draft.stockMilli) {
      auto counting =
          countFirstStock(added->product, *draft.stockMilli, request.approver.id, draft.soldByWeight());
      co_await counting;
      if (!self) co_return std::nullopt;
    }
  } else if (added->product.pricePence != request.pricePence) {
    // The product was there before, so its own price stands: 199 against a typed 250 brings the
    // warning, 250 against 250 brings none.
    _services.notices.toast(kCheckPrice, ToastKind::warning);
  }
  co_return FoundProductSaved{*added, locally};
}
