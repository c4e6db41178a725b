/*
 * Turns the layout, the picked page, the typed query, the departments and the quick keys into maps
 * that describe tiles and keys. Products come from a pager whose query is derived from the page
 * and the text; quick keys take their place when the layout has pages of them and no search is
 * active. Setters store the new state before they raise the revision and signal, so listeners read
 * the new values. Products of single keys are looked up separately and kept by id.
 */
#include "features/sale_screen/presentation/items/product_pages.h"

#include "features/sale_screen/domain/items/layout_placement.h"
#include "features/sale_screen/domain/items/product_grids.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/theme/key_fit.h"

namespace {

QVariantMap keyMap(const PageKey& key) {
  return {{QStringLiteral("id"), key.id},
          {QStringLiteral("name"), key.name},
          {QStringLiteral("label"), key.label},
          {QStringLiteral("selected"), key.selected},
          {QStringLiteral("fill"), key.colours.fill},
          {QStringLiteral("border"), key.colours.border},
          {QStringLiteral("ink"), key.colours.ink}};
}

}  // namespace

ProductPages::ProductPages(std::shared_ptr<CatalogueRepository> catalogue, CashbackKey& cashback, QObject* parent)
    : QObject(parent),
      _catalogue(std::move(catalogue)),
      _cashback(cashback),
      _pageId(QString::fromLatin1(kFavouritesPage)) {
  // productQuery() reads the page and the text, so the pager is made here, once the members are
  // set. Its first load starts inside its constructor, before the connection below exists.
  _pager = new PagedProducts(_catalogue, productQuery(), this);
  connect(_pager, &PagedProducts::changed, this, [this] {
    ++_revision;
    emit productsChanged();
  });
}

ProductPages::~ProductPages() { *_alive = false; }

void ProductPages::setLayout(const PosTemplate& layout) {
  _layout = layout;
  // Keeps the picked page within the new layout: page 4 of a layout with three pages becomes 2.
  // The inner max covers a layout without quick key pages, where the upper bound would be -1 and
  // std::clamp undefined.
  _quickPage = std::clamp(_quickPage, 0, std::max(0, static_cast<int>(_layout.quickKeyPages.size()) - 1));
  ++_revision;
  emit layoutChanged();
  emit pageChanged();
  emit productsChanged();
  // Runs on after the signals above; products already kept from an earlier layout can show
  // meanwhile.
  auto keys = loadKeyProducts();
}

void ProductPages::setDepartments(const QList<Department>& departments) {
  _departments = departments;
  // Rebuilt from nothing, so a department that is no longer listed also loses its icon on the
  // tiles.
  _departmentById.clear();
  for (const Department& department : departments) _departmentById.insert(department.id, department);
  ++_revision;
  emit productsChanged();
  emit layoutChanged();
}

// Text too short to search counts as no search, so the picked page stays in force while _query
// keeps what was typed.
QString ProductPages::searchText() const { return isTooShortToSearch(_query) ? QString() : _query; }

void ProductPages::setQuery(const QString& query) {
  if (query == _query) return;
  _query = query;
  // While the text is still too short the product query comes out unchanged, and the pager ignores
  // an equal one, so nothing is loaded.
  requery();
  ++_revision;
  emit productsChanged();
  emit pageChanged();
}

void ProductPages::setColourLook(bool colour) {
  if (colour == _colourLook) return;
  _colourLook = colour;
  ++_revision;
  emit layoutChanged();
  emit productsChanged();
}

void ProductPages::setQuickKeyPages(const QList<QList<QuickKeyTile>>& pages) {
  _quickPages = pages;
  ++_revision;
  emit productsChanged();
}

bool ProductPages::quickKeys() const { return !_layout.quickKeyPages.isEmpty() && searchText().isEmpty(); }

QString ProductPages::emptyTitle() const {
  if (quickKeys()) return QStringLiteral("No quick keys yet");
  return noMatchTitle(searchText().isEmpty() ? QString() : _query);
}

QString ProductPages::emptyMessage() const {
  if (quickKeys()) return QStringLiteral("Scan or search to sell.");
  return QStringLiteral("Try another department, or key it as Misc with an open price.");
}

QString ProductPages::emptyIcon() const {
  return quickKeys() ? QStringLiteral("grid_view") : QStringLiteral("search_off");
}

// A search looks beyond the picked page: it sets neither a department nor favourites, and drops
// the ranged-only limit. Without a search, the favourites page sets favouritesOnly and any other
// page id is used as a department id.
ProductQuery ProductPages::productQuery() const {
  const QString text = searchText();
  const bool favourites = _pageId == QLatin1String(kFavouritesPage);
  ProductQuery query;
  query.text = text;
  if (text.isEmpty() && !favourites) query.departmentId = _pageId;
  query.favouritesOnly = text.isEmpty() && favourites;
  query.rangedOnly = text.isEmpty();
  query.nearWords = true;
  return query;
}

void ProductPages::requery() { _pager->setQuery(productQuery()); }

std::optional<LayoutItem> ProductPages::itemOf(const QString& itemId) const {
  for (const LayoutItem& item : _layout.items) {
    if (item.id == itemId) return item;
  }
  return std::nullopt;
}

QVariantMap ProductPages::tileOf(const Product& product, const std::optional<LayoutItem>& block,
                                 const std::optional<QString>& label, std::optional<KeyTint> keyTint) const {
  // Only a grid passes its tint on; a single key has its own.
  const std::optional<KeyTint> blockTint = block && block->isProductGrid() ? block->tint : std::nullopt;
  const KeyColours colours = tileColours(product, _colourLook, keyTint, blockTint);
  const auto department = _departmentById.constFind(product.departmentId);
  // Without a layout block the words stand left, at the bottom and in bold.
  const WordsAlign align = block ? block->wordsAlign() : WordsAlign::left;
  const WordsVAlign valign = block ? block->wordsVAlign() : WordsVAlign::bottom;
  // Missing optional values become empty strings. The image is passed on only when its address
  // starts with "http".
  return {{QStringLiteral("kind"), QStringLiteral("product")},
          {QStringLiteral("id"), product.id},
          {QStringLiteral("name"), tileName(product, label)},
          {QStringLiteral("price"), tilePriceText(product)},
          {QStringLiteral("hasPrice"), tileHasPrice(product)},
          {QStringLiteral("badge"), product.badge.value_or(QString())},
          {QStringLiteral("age"), tileAgeText(product)},
          {QStringLiteral("image"),
           product.imageUrl && product.imageUrl->startsWith(QLatin1String("http")) ? *product.imageUrl : QString()},
          {QStringLiteral("icon"),
           departmentIcon(department != _departmentById.constEnd() ? department->icon : std::nullopt)},
          {QStringLiteral("fill"), colours.fill},
          {QStringLiteral("border"), colours.border},
          {QStringLiteral("ink"), colours.ink},
          {QStringLiteral("align"), toText(align)},
          {QStringLiteral("valign"), toText(valign)},
          {QStringLiteral("bold"), block ? block->wordsBold() : true},
          {QStringLiteral("departmentColour"), product.departmentColour.value_or(QString())},
          {QStringLiteral("buttonTint"), product.buttonColour ? toText(*product.buttonColour) : QString()}};
}

QVariantList ProductPages::tiles(const QString& itemId, int start, int count, int) const {
  // A negative count means the slice has no limit of its own.
  const GridSlice slice{start, count < 0 ? std::nullopt : std::optional<int>(count)};
  const auto block = itemOf(itemId);
  QVariantList list;
  if (quickKeys()) {
    // _quickPage is bounded by the layout's pages, but the tiles arrive separately through
    // setQuickKeyPages and may be fewer, so the index is checked again and a missing page shows as
    // empty.
    const QList<QuickKeyTile> page =
        _quickPage < _quickPages.size() ? gridQuickKeys(_quickPages[_quickPage]) : QList<QuickKeyTile>{};
    for (const QuickKeyTile& tile : slice.of(page)) list << quickTileOf(tile, block);
    return list;
  }
  for (const Product& product : slice.of(_pager->products())) list << tileOf(product, block);
  return list;
}

// A key with a product becomes an ordinary product tile with the key's own label and tint; the
// rest of the method serves cashback and department keys.
QVariantMap ProductPages::quickTileOf(const QuickKeyTile& tile, const std::optional<LayoutItem>& block) const {
  if (tile.product) {
    QVariantMap map = tileOf(*tile.product, block, tile.key.label, tile.key.tint);
    map.insert(QStringLiteral("kind"), QStringLiteral("product"));
    return map;
  }
  const bool cashback = tile.key.kind == QuickKeyKind::cashback;
  // For a department key the first of these wins: the key's tint, the key's own colour, the
  // department's colour. A colour text that gives no colour falls through to the next, and the
  // colours for no tint remain when all fail. Cashback looks only at its tint, with teal as the
  // default.
  KeyColours colours = keyTintColors(tile.key.tint);
  if (cashback) {
    colours = keyTintColors(tile.key.tint.value_or(KeyTint::teal));
  } else if (!tile.key.tint) {
    if (const auto own = colourFromHex(tile.key.colour)) {
      colours = keyColoursFor(*own);
    } else if (tile.department) {
      if (const auto colour = colourFromHex(tile.department->colour)) colours = keyColoursFor(*colour);
    }
  }
  // An empty label counts as none. Cashback then shows its amount when that is above zero, and a
  // department key its department's name.
  QString label = tile.key.label.value_or(QString());
  if (label.isEmpty() && cashback) {
    label = tile.cashbackPence > 0 ? QStringLiteral("Cashback ") + formatPence(tile.cashbackPence)
                                   : QStringLiteral("Cashback");
  } else if (label.isEmpty()) {
    label = tile.department ? tile.department->name : QString();
  }
  // When the department is not known the key still carries the id it refers to, though its label
  // may be empty.
  const QString id = cashback ? QStringLiteral("cashback") : tile.department ? tile.department->id : tile.key.refId;
  return {
      {QStringLiteral("kind"), cashback ? QStringLiteral("cashback") : QStringLiteral("department")},
      {QStringLiteral("id"), id},
      {QStringLiteral("name"), cashback ? QStringLiteral("quick-cashback") : QStringLiteral("quick-department-") + id},
      {QStringLiteral("label"), label},
      {QStringLiteral("selected"), cashback && tile.cashbackPence > 0},
      {QStringLiteral("fill"), colours.fill},
      {QStringLiteral("border"), colours.border},
      {QStringLiteral("ink"), colours.ink}};
}

QVariantMap ProductPages::gridFor(const QString& itemId, double width, double height) const {
  const auto item = itemOf(itemId);
  // An unknown item id is measured as a default LayoutItem, so the caller still gets a grid.
  const TileGrid grid = tileGridFor(_layout, item.value_or(LayoutItem{}), QSizeF(width, height));
  return {{QStringLiteral("columns"), grid.columns},
          {QStringLiteral("rowHeight"), grid.rowHeight},
          {QStringLiteral("spacing"), grid.spacing}};
}

QVariantMap ProductPages::keyGrid(int n, double width, double height, bool listLook) const {
  const QSizeF room(width, height);
  const bool scroll = !listLook && pageButtonsScroll(n, room);
  // The list look is one column with a row for each key: five keys give 1 by 5, and none still
  // gives one row. It never asks to scroll.
  const KeyGrid grid = listLook ? KeyGrid{1, std::max(1, n)} : pageGridFit(n, room);
  return {{QStringLiteral("columns"), grid.columns},
          {QStringLiteral("rows"), grid.rows},
          {QStringLiteral("scroll"), scroll}};
}

QVariantList ProductPages::pageKeys(const QString& itemId) const {
  const auto item = itemOf(itemId);
  QVariantList list;
  for (const PageKey& key :
       pageKeysOf(_layout, item.value_or(LayoutItem{}), _departments, _pageId, _quickPage, !searchText().isEmpty())) {
    list << keyMap(key);
  }
  return list;
}

QVariantList ProductPages::departmentKeys(const QString& itemId) const {
  const auto item = itemOf(itemId);
  QVariantList list;
  for (const PageKey& key : departmentKeysOf(item.value_or(LayoutItem{}), _departments)) list << keyMap(key);
  return list;
}

// The map is empty when the item has no product, when its product has not been loaded, or when
// that product may not be sold from a key.
QVariantMap ProductPages::productKey(const QString& itemId, int) const {
  const auto item = itemOf(itemId);
  if (!item || !item->productId) return {};
  const auto found = _keyProducts.constFind(*item->productId);
  if (found == _keyProducts.constEnd() || !sellableOnKey(*found)) return {};
  return tileOf(*found, item, item->label, item->tint);
}

void ProductPages::pickPage(const QString& pageId) {
  if (!_query.isEmpty()) emit queryCleared();
  // Cleared before requery(), since leftover search text would outrank the page just picked.
  _query.clear();
  if (!_layout.quickKeyPages.isEmpty()) {
    // With quick keys the page id is an index in text form: "4" among three pages gives 2, and
    // text that is no number gives 0 and so the first page.
    _quickPage = std::clamp(pageId.toInt(), 0, static_cast<int>(_layout.quickKeyPages.size()) - 1);
  } else {
    _pageId = pageId;
  }
  requery();
  ++_revision;
  emit productsChanged();
  emit pageChanged();
  emit pagePicked();
}

void ProductPages::chooseProduct(const QString& productId) {
  if (!_query.isEmpty()) {
    // The query is already empty when queryCleared goes out, so a listener that answers with
    // setQuery("") returns early. productChosen comes last, after the search has ended.
    _query.clear();
    requery();
    emit queryCleared();
    emit pageChanged();
  }
  emit productChosen(productId);
}

void ProductPages::chooseDepartment(const QString& departmentId) { emit departmentChosen(departmentId); }

QCoro::Task<> ProductPages::loadKeyProducts() {
  const auto alive = _alive;
  // The ids are collected before the first wait because setLayout can replace _layout while a
  // lookup is pending, which would break a loop over its items.
  QStringList ids;
  for (const LayoutItem& item : _layout.items) {
    if (item.isSingleProduct() && item.productId) ids << *item.productId;
  }
  for (const QString& id : ids) {
    // Each lookup has its own try, so one failure is reported and the remaining keys still load.
    // An id that is not found leaves any earlier entry in place.
    try {
      const auto product = co_await _catalogue->productById(id);
      // Checked after each wait, on success and on failure alike, before any member is used.
      if (!*alive) co_return;
      if (product) _keyProducts.insert(id, *product);
    } catch (...) {
      if (!*alive) co_return;
      reportError(std::current_exception(), std::nullopt, QStringLiteral("product key"));
    }
  }
  // Signalled once after the last lookup, so the keys are redrawn together rather than one by one.
  ++_revision;
  emit productsChanged();
}
