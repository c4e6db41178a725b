// The demo shop's catalogue changes: product corrections, quick adds and
// day prices kept in the demo store, each announced to its watchers. The
// demo keeps no journal.
#include <algorithm>

#include "core/demo/mock_store.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/sale/data/mock_catalogue_repository.h"
#include "features/sale/domain/catalogue_exception.h"
#include "features/sale/domain/plu_rules.h"
#include "keelson/format/shop_time.h"

namespace {

// Who changed a price, as the staff list names them: the display name when
// they have one. Edits by someone the demo does not know name its first
// member of staff, so that a demo edit is never anonymous.
QString demoStaffName(const QString& actorId) {
  const QList<StaffMember>& staff = demoStaff();
  const auto found = std::find_if(staff.begin(), staff.end(), [&](const StaffMember& s) { return s.id == actorId; });
  if (found != staff.end()) {
    return found->displayName && !found->displayName->trimmed().isEmpty() ? *found->displayName : found->name;
  }
  return staff.isEmpty() ? QString() : staff.front().name;
}

std::optional<QString> trimmedOrNone(const std::optional<QString>& value) {
  if (!value) return std::nullopt;
  const QString trimmed = value->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

void setFlag(QSet<QString>& ownIds, const QString& productId, bool followsCategory) {
  if (followsCategory) {
    ownIds.remove(productId);
  } else {
    ownIds.insert(productId);
  }
}

}  // namespace

QCoro::Task<std::optional<EditableProduct>> MockCatalogueRepository::productForEdit(QString productId) {
  const auto found = _store->products.constFind(productId);
  if (found == _store->products.constEnd()) co_return std::nullopt;
  const Product& product = *found;
  if (product.deleted || product.isKit || product.departmentItem || product.systemKey) co_return std::nullopt;
  co_return EditableProduct{_store->withStock(product), !_store->vatOwnProductIds.contains(productId),
                            !_store->ageOwnProductIds.contains(productId)};
}

QCoro::Task<void> MockCatalogueRepository::editProduct(ProductEdit edit, QString actorId,
                                                       std::optional<QString> staffId) {
  Q_UNUSED(staffId);
  if (edit.isEmpty()) co_return;
  const auto found = _store->products.find(edit.productId);
  if (found == _store->products.end() || found->deleted) {
    throw CatalogueException(QStringLiteral("That product isn’t here any more."));
  }
  if (edit.saleUnit && *edit.saleUnit != SaleUnit::each) {
    for (auto kit = _store->kits.constBegin(); kit != _store->kits.constEnd(); ++kit) {
      const bool part =
          std::any_of(kit->begin(), kit->end(), [&](const KitComponent& c) { return c.productId == edit.productId; });
      const auto kitProduct = _store->products.constFind(kit.key());
      if (part && (kitProduct == _store->products.constEnd() || !kitProduct->deleted)) {
        throw CatalogueException(QStringLiteral("This product is part of a kit, so it can’t be sold by weight."));
      }
    }
    if (!found->groupPrices.isEmpty()) {
      throw CatalogueException(QStringLiteral("This product has member prices, so it can’t be sold by weight."));
    }
  }
  if (edit.pluCode) {
    // Every other holder of the number moves to the next free PLU, unless
    // one is a kit: a kit's PLU is printed on its labels.
    const std::optional<std::int64_t> number = PluRules::numberOf(*edit.pluCode);
    QList<QString> holders;
    QList<QString> taken{*edit.pluCode};
    for (const Product& p : std::as_const(_store->products)) {
      if (!p.pluCode || p.pluCode->isEmpty()) continue;
      taken << *p.pluCode;
      if (!number || p.id == edit.productId || PluRules::numberOf(*p.pluCode) != number) continue;
      if (p.isKit) throw CatalogueException(QStringLiteral("That PLU belongs to a kit. Use another code."));
      holders << p.id;
    }
    for (const QString& holder : std::as_const(holders)) {
      const std::optional<QString> next = PluRules::next(taken);
      if (!next) break;
      taken << *next;
      _store->products[holder].pluCode = next;
    }
  }

  Product& product = _store->products[edit.productId];
  if (edit.name) {
    // A branded or shared product keeps the name it came with and takes the
    // new one as the name staff see; a branded one keeps it even when it is
    // the stored name, so that the brand is not put in front of it again.
    const QString name = edit.name->trimmed();
    const bool branded = product.brandId.has_value();
    if (branded || product.catalogueItemId || (product.customName && !product.customName->isEmpty())) {
      product.customName = name == product.name && !branded ? std::nullopt : std::optional<QString>(name);
    } else {
      product.name = name;
    }
  }
  if (edit.departmentId) product.departmentId = *edit.departmentId;
  if (edit.saleUnit) product.saleUnit = *edit.saleUnit;
  if (edit.pluCode) product.pluCode = edit.pluCode;
  if (edit.vat) {
    if (edit.vat->rate) product.vatRate = *edit.vat->rate;
    product.taxRateId = edit.vat->taxRateId;
    setFlag(_store->vatOwnProductIds, product.id, edit.vat->followsCategory);
  }
  if (edit.age) {
    product.ageRestricted = edit.age->minAge.has_value();
    product.minAge = edit.age->minAge;
    product.bornBan = edit.age->bornBan;
    setFlag(_store->ageOwnProductIds, product.id, edit.age->followsCategory);
  }
  if (edit.pricePence) {
    ShopProductDraft& shop = _store->drafts[product.id];
    shop.productId = product.id;
    shop.pricePence = edit.pricePence;
    _store->priceChanges.insert(product.id, PriceChange{tillNow(), demoStaffName(actorId)});
  }
  _store->editedProductIds.insert(product.id);
  _store->changed();
}

QCoro::Task<void> MockCatalogueRepository::saveProduct(ProductDraft draft, QString actorId) {
  Q_UNUSED(actorId);
  for (const Product& other : std::as_const(_store->products)) {
    if (other.id == draft.id) continue;
    if (draft.barcode && other.barcode == draft.barcode) {
      throw CatalogueException(QStringLiteral("Another product already has this barcode"));
    }
  }
  if (draft.barcode) {
    const auto extra = _store->extraBarcodes.constFind(*draft.barcode);
    if (extra != _store->extraBarcodes.constEnd() && *extra != draft.id) {
      throw CatalogueException(QStringLiteral("Another product already has this barcode"));
    }
  }
  if (draft.pluCode) {
    for (const Product& other : std::as_const(_store->products)) {
      if (other.id != draft.id && other.pluCode == draft.pluCode) {
        throw CatalogueException(QStringLiteral("Another product already has this product code"));
      }
    }
  }
  const std::optional<Product> before =
      _store->products.contains(draft.id) ? std::optional<Product>(_store->products.value(draft.id)) : std::nullopt;
  const bool fromShared = before && before->catalogueItemId;
  Product product = before.value_or(Product{});
  product.id = draft.id;
  product.departmentId = draft.departmentId;
  // The demo's own brands are the shop's; any other brand comes with the
  // shared catalogue and stays with its product.
  const bool sharedBrand = fromShared && before->brandId && !_store->brands.contains(*before->brandId);
  if (!sharedBrand) product.brandId.reset();
  if (!fromShared) {
    product.name = draft.name.trimmed();
    product.size = trimmedOrNone(draft.size);
    product.ageRestricted = draft.ageRestricted;
    product.unitsPerCase = draft.unitsPerCase;
  }
  product.customName = trimmedOrNone(draft.displayName);
  product.barcode = draft.barcode;
  product.pluCode = draft.pluCode;
  product.ownLabel = false;
  product.pricePence = draft.pricePence;
  product.costPence.reset();
  product.vatRate = draft.vatRate;
  product.taxRateId = draft.taxRateId;
  product.minAge = draft.minAge;
  product.bornBan = draft.bornBan.value_or(false);
  product.saleUnit = draft.saleUnit;
  product.trackStock = true;
  product.favourite = false;
  product.badge.reset();
  product.active = true;
  product.deleted = false;
  _store->products.insert(product.id, product);
  setFlag(_store->vatOwnProductIds, product.id, draft.vatFollowsCategory);
  setFlag(_store->ageOwnProductIds, product.id, draft.ageFollowsCategory);
  _store->changed();
  co_return;
}

QCoro::Task<QList<PluHolder>> MockCatalogueRepository::pluHolders() {
  QList<PluHolder> holders;
  for (const Product& p : std::as_const(_store->products)) {
    if (p.deleted || !p.pluCode || p.pluCode->isEmpty()) continue;
    // Named as stored, without the brand a till screen puts in front.
    const QString name = p.customName && !p.customName->isEmpty() ? *p.customName : p.name;
    holders << PluHolder{p.id, name, *p.pluCode, p.isKit};
  }
  co_return holders;
}

QCoro::Task<void> MockCatalogueRepository::rememberDayPrice(QString productId, std::int64_t pricePence,
                                                            QString enteredBy) {
  Q_UNUSED(enteredBy);
  _store->dayPrices.insert(productId, pricePence);
  _store->dayPricesUntil.insert(productId, shopDayEnd(tillNow()));
  _store->changed();
  co_return;
}

QCoro::Task<void> MockCatalogueRepository::logQuickAdd(QString productId, QString actorId,
                                                       std::optional<QString> staffId, std::int64_t pricePence) {
  Q_UNUSED(productId);
  Q_UNUSED(actorId);
  Q_UNUSED(staffId);
  Q_UNUSED(pricePence);
  co_return;
}
