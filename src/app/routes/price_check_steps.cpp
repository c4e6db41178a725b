/*
 * Opens the product check over the sale screen and gives it what it needs of the running till. The
 * ways in each build a request and end in open, which gathers the session's repositories, keeps
 * the check's helpers in its own frame and waits there until the check closes. Edits from the
 * product card take another path, through the edit till that the screen's object owns, and reach
 * the open basket and the watched editable product from there.
 */
#include "app/routes/price_check_steps.h"

#include <QPointer>
#include <QQuickItem>

#include <memory>
#include <utility>

#include "app/permissions/guard_providers.h"
#include "app/permissions/pos_action.h"
#include "app/routes/quick_add_parts.h"
#include "app/session/catalogue_providers.h"
#include "app/session/device_providers.h"
#include "app/session/open_sale_providers.h"
#include "app/session/session_providers.h"
#include "core/db/local/scan_stats.h"
#include "features/product_check/data/default_check.h"
#include "features/product_check/presentation/price_check/product_cards.h"
#include "features/sale/data/catalogue_repository.h"
#include "features/sale/data/not_found_resolver.h"
#include "features/sale/data/online_price_check.h"
#include "features/sale/data/product_lookups.h"
#include "features/sale/data/shared_catalogue_repository.h"
#include "features/sale/session/basket_notifier.h"
#include "features/sale_ops/presentation/quick_add/quick_add_dialog.h"
#include "features/sale_screen/domain/items/quantity_edit.h"
#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "features/stock/data/stock_repository.h"
#include "keelson/errors.h"
#include "keelson/platform/provider_container.h"

namespace {

// What the product check asks of the running till.
class TillPriceCheckParts final : public PriceCheckJournal, public PriceCheckResolver, public PriceCheckAdding {
 public:
  explicit TillPriceCheckParts(const ScreenPlace& place) : _place(place) {}

  // The local shared pointer keeps this basket alive until the journalling ends, even if the
  // container is given another one meanwhile.
  QCoro::Task<> logPriceCheck(Product product, QString actorId) override {
    auto basket = _place.container().read(basketProvider);
    co_await basket->logPriceCheck(std::move(product), std::move(actorId));
  }

  AnswerStream<FillIn> resolve(QString code) override {
    return _place.container().read(notFoundResolverProvider)->resolve(std::move(code), true);
  }

  // Passes on only the approver's id. No approver becomes nullopt, so an id here means that the
  // guard named somebody.
  QCoro::Task<std::optional<QString>> approveQuickAdd() override {
    auto guard = _place.container().read(actionGuardProvider);
    const std::optional<StaffMember> approver = co_await guard->approveAction(PosAction::quickAdd);
    if (!approver) co_return std::nullopt;
    co_return approver->id;
  }

  // Opens "Add product" for the code and answers the product added, or nullopt when there is no
  // item to open over. The approver's id becomes the request's staffId, so the add runs under
  // whoever approved it, even when somebody else is signed in.
  QCoro::Task<std::optional<Product>> quickAdd(QString code, QString approverId) override {
    QQuickItem* over = _place.over();
    if (!over) co_return std::nullopt;
    ProviderContainer& c = _place.container();
    auto catalogue = c.read(catalogueRepositoryProvider);
    QuickAddRequest request;
    request.staffId = std::move(approverId);
    request.barcode = std::move(code);
    // "Add product"'s collaborators, kept for as long as it is open.
    TillQuickAddParts till(c.read(stockRepositoryProvider), &_place.screen());
    // The services refer to the local catalogue and till objects. The dialog must therefore be
    // awaited in this coroutine: handing its task back unawaited would leave those references
    // dangling.
    QuickAddServices services{.catalogue = *catalogue,
                              .stock = till,
                              .notices = till,
                              .lookups = c.read(productLookupsProvider),
                              .defaultCheck = c.read(defaultCheckProvider),
                              .country = shopCountry(c)};
    auto adding = showQuickAddDialog(over, std::move(request), std::move(services));
    const std::optional<Product> added = co_await adding;
    co_return added;
  }

 private:
  const ScreenPlace& _place;
};

}  // namespace

std::optional<StaffMember> ScreenProductEditTill::signedIn() const {
  return _place.container().read(currentStaffProvider)->value();
}

// Unlike the check's own approval above, this hands back the whole staff member. The guard is held
// in the frame while it waits for an answer.
QCoro::Task<std::optional<StaffMember>> ScreenProductEditTill::approveEditProduct() {
  auto guard = _place.container().read(actionGuardProvider);
  const std::optional<StaffMember> approver = co_await guard->approveAction(PosAction::editProduct);
  co_return approver;
}

QCoro::Task<std::optional<StaffMember>> ScreenProductEditTill::approveQuickAdd() {
  auto guard = _place.container().read(actionGuardProvider);
  const std::optional<StaffMember> approver = co_await guard->approveAction(PosAction::quickAdd);
  co_return approver;
}

void ScreenProductEditTill::toast(QString message, ToastKind kind) { _place.toast(message, kind); }

void ScreenProductEditTill::productSaved(const Product& product, bool priceChanged) {
  _place.container().read(basketProvider)->productSaved(product, priceChanged);
}

void ScreenProductEditTill::editableChanged(const QString& productId) {
  // Whoever shows the product for editing now reads it afresh; nobody
  // showing it means the next look reads it new anyway.
  auto editable = _place.container().read(editableProductProvider);
  // The has test comes first so that watch is not called for a product that nobody shows.
  if (editable->has(productId)) editable->watch(productId)->askAgain();
}

// Returns quietly when there is no item to open over. Otherwise the task ends when the check does,
// and the repositories, cards and helper objects below live in its frame until then, since the
// services only refer to them.
QCoro::Task<> ScreenPriceCheck::open(PriceCheckRequest request) {
  QQuickItem* over = _place.over();
  if (!over) co_return;
  ProviderContainer& c = _place.container();
  auto catalogue = c.read(catalogueRepositoryProvider);
  TillPriceCheckParts till(_place);
  auto shared = c.read(sharedCatalogueRepositoryProvider);
  auto stock = c.read(stockRepositoryProvider);
  auto online = c.read(onlinePriceCheckProvider);
  // The cards get the member _editTill and not the local till, which is gone as soon as this
  // coroutine ends.
  EditingPriceCheckCards cards(PriceCheckProductServices{.catalogue = *catalogue,
                                                         .shared = *shared,
                                                         .stock = *stock,
                                                         .onlinePriceCheck = *online,
                                                         .till = _editTill,
                                                         .lookups = c.read(productLookupsProvider),
                                                         .defaultCheck = c.read(defaultCheckProvider),
                                                         .country = shopCountry(c)});
  // One local object fills three roles here: journal, resolver and adding.
  PriceCheckServices services{.catalogue = *catalogue,
                              .journal = till,
                              .resolver = till,
                              .adding = till,
                              .cards = cards,
                              .stats = c.read(scanStatsProvider)};
  // The await stands inside the try, so a failure while the check is up is caught as well as one
  // at its opening. It becomes an error toast, and the callers see a normal return.
  try {
    auto showing = showPriceCheck(over, std::move(request), services);
    co_await showing;
  } catch (...) {
    const QString told = describeError(std::current_exception(), currentStack(), QStringLiteral("product check"),
                                       QStringLiteral("Couldn’t open the product check. Try again."));
    _place.toast(told, ToastKind::error);
  }
}

// Only the selected line way looks at the basket. With another way, or with no line selected, the
// request carries just the approver's id and the check opens without a product.
QCoro::Task<void> ScreenPriceCheck::productCheck(ProductCheckWay way, StaffMember approver) {
  PriceCheckRequest request;
  request.actorId = approver.id;
  if (way == ProductCheckWay::selectedLine) {
    auto basket = _place.container().read(basketProvider);
    if (const BasketLinePtr line = basket->basket()->selectedLine()) {
      request.product = line->product;
      request.scannedCode = line->scannedCode;
      request.saleNote = saleNoteOf(*line);
    }
  }
  auto opening = open(std::move(request));
  co_await opening;
}

// Starts the check and returns without waiting for it. As the step answers nothing, no caller
// could catch a later failure, so the task goes through reportingFailures.
void ScreenPriceCheck::checkProduct(QString approverId, QString productId, QString scannedCode, QString saleNote) {
  auto opening = reportingFailures(
      openOnProduct(std::move(approverId), std::move(productId), std::move(scannedCode), std::move(saleNote)),
      QStringLiteral("product check"));
}

// The strings are taken by value because the coroutine outlives the call that starts it. The
// product is looked up before open asks for the screen's item, so the item used is the one there
// after the lookup.
QCoro::Task<> ScreenPriceCheck::openOnProduct(QString approverId, QString productId, QString scannedCode,
                                              QString saleNote) {
  auto catalogue = _place.container().read(catalogueRepositoryProvider);
  PriceCheckRequest request;
  request.actorId = std::move(approverId);
  request.product = co_await catalogue->productById(productId);
  // An empty string means that nothing was given, so the request's field stays unset and does not
  // hold an empty text.
  if (!scannedCode.isEmpty()) request.scannedCode = std::move(scannedCode);
  if (!saleNote.isEmpty()) request.saleNote = std::move(saleNote);
  auto opening = open(std::move(request));
  co_await opening;
}
