#include "features/sale/data/powersync_catalogue_repository.h"

#include <algorithm>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>

#include "core/db/local/product_search_index.h"
#include "core/db/sync/sql_connection.h"
#include "core/db/sync/sync_database.h"
#include "core/db/sync/sync_schema.h"
#include "core/db/watched_rows.h"
#include "features/sale/data/catalogue_rows.h"
#include "features/sale/data/product_change_stream.h"
#include "features/sale/domain/plu_rules.h"
#include "keelson/format/shop_time.h"

namespace {

// The shop price chain's first link: this shop's scheduled price for the
// product (any shop's while the till has none) that has started and is
// neither applied nor cancelled; the latest start wins, then the latest
// made, then the highest id.
QString scheduledPriceSql(const QString& productId) {
  return QStringLiteral(
             "(SELECT sc.price_pence FROM scheduled_prices sc "
             "WHERE sc.product_id = %1 AND (clock.site IS NULL OR sc.site_id = clock.site) "
             "AND sc.applied_at IS NULL AND sc.cancelled_at IS NULL AND sc.price_pence IS NOT NULL "
             "AND julianday(sc.starts_at) <= julianday(clock.now) "
             "ORDER BY julianday(sc.starts_at) DESC, julianday(sc.created_at) DESC, sc.id DESC LIMIT 1)")
      .arg(productId);
}

// A product the shop has not taken on yet: no shop row, no department key
// product, no product the system keeps, in a shop that keeps its own
// products, once the first catch-up pull is over.
const QString kNotYetInShop =
    QStringLiteral("(sp.id IS NULL AND p.department_item IS NOT 1 AND p.system_key IS NULL AND shop.keeps_own = 1)");

const QString kHasShopAdd = QStringLiteral("EXISTS (SELECT 1 FROM shop_adds sa WHERE sa.product_id = p.id)");

// The stock level of one product (an id expression), in thousandths.
QString stockLevelSql(const QString& productId) {
  return QStringLiteral(
             "(SELECT COALESCE(sl.on_hand_milli, sl.on_hand * 1000) FROM stock_levels sl "
             "WHERE sl.product_id = %1 LIMIT 1)")
      .arg(productId);
}

// Age rules of a department key product: the strictest of its department
// and that department's live categories.
QString departmentAndChildrenSql(const QString& aggregate) {
  return QStringLiteral(
             "(SELECT %1 FROM departments x WHERE x.id = p.department_id "
             "OR (x.parent_id = p.department_id AND x.active = 1 AND x.deleted_at IS NULL))")
      .arg(aggregate);
}

// The products with the clock, the shop, their brand, department and shop
// row, selecting `columns`; a WHERE may follow. Its parameters are the clock's.
// Whether the shop whose id is `site` keeps its own products, once the
// first catch-up pull is over: the one-row table "shop(keeps_own)".
QString shopSql(const QString& site) {
  return QStringLiteral(
             "shop(keeps_own) AS (SELECT EXISTS (SELECT 1 FROM sites s WHERE s.id = %1 "
             "AND s.own_products = 1) AND NOT EXISTS (SELECT 1 FROM rest_pull_state r WHERE r.id = 'first-pull'))")
      .arg(site);
}

QString productSelect(const QString& columns) {
  return QStringLiteral(
             "WITH clock(now, site) AS (SELECT ?, ?), %2 "
             "SELECT %1 FROM products p CROSS JOIN clock CROSS JOIN shop "
             "LEFT JOIN brands b ON b.id = p.brand_id "
             "LEFT JOIN departments d ON d.id = p.department_id "
             "LEFT JOIN site_products sp ON sp.id = "
             "(SELECT f.id FROM site_products f WHERE f.product_id = p.id LIMIT 1) ")
      .arg(columns, shopSql(QStringLiteral("(SELECT site FROM clock)")));
}

// The product columns, and any `extra` after them.
QString buildProductSql(const QString& extra = {}) {
  const QString stockProduct = QStringLiteral("COALESCE(NULLIF(p.stock_product_id, ''), p.id)");
  const QString shopGroupPrice = QStringLiteral(
      "(SELECT s.price_pence FROM site_product_group_prices s WHERE s.product_id = p.id "
      "AND s.group_code = g.code AND s.price_pence IS NOT NULL LIMIT 1)");
  const QString organisationGroupPrice = QStringLiteral(
      "(SELECT o.price_pence FROM product_group_prices o WHERE o.product_id = p.id "
      "AND o.group_code = g.code AND o.price_pence IS NOT NULL LIMIT 1)");
  const QString groupPrice = QStringLiteral("COALESCE(%1, %2)").arg(shopGroupPrice, organisationGroupPrice);

  // Only the product's own columns a product is read from: each is a field
  // taken out of the row's JSON for every product read.
  QStringList columns{
      QStringLiteral("p.id, p.name, p.department_id, p.brand_id, p.barcode, p.plu_code, p.size, p.image_url, "
                     "p.catalogue_item_id, p.system_key, p.badge, p.display_name, p.sale_unit, p.price_pence, "
                     "p.cost_pence, p.vat_rate, p.tax_rate_id, p.favourite, p.department_item, p.active, p.own_label, "
                     "p.is_kit, p.button_colour, p.age_restricted, p.min_age, p.max_per_sale, p.units_per_case, "
                     "p.track_stock, p.deleted_at"),
      QStringLiteral("b.name AS brand_name"),
      QStringLiteral(
          "COALESCE(d.colour, (SELECT pd.colour FROM departments pd WHERE pd.id = d.parent_id)) AS department_colour"),
      QStringLiteral("CASE WHEN p.age_follows_category = 0 THEN COALESCE(p.born_ban, 0) "
                     "WHEN p.department_item = 1 THEN %1 ELSE d.born_ban END AS id_born_ban")
          .arg(departmentAndChildrenSql(QStringLiteral("MAX(COALESCE(x.born_ban, 0))"))),
      QStringLiteral("CASE WHEN p.department_item = 1 THEN %1 ELSE d.min_age END AS department_min_age")
          .arg(departmentAndChildrenSql(QStringLiteral("MAX(x.min_age)"))),
      QStringLiteral("d.max_per_sale AS category_max_per_sale"),
      QStringLiteral("d.name AS category_name"),
      // Another shop's price stands in for a product this shop has not taken
      // on: a ranged one first, then the oldest, then by shop.
      QStringLiteral(
          "COALESCE(%1, sp.price_pence, CASE WHEN %2 THEN COALESCE("
          "(SELECT sa.price_pence FROM shop_adds sa WHERE sa.product_id = p.id "
          "AND sa.price_pence IS NOT NULL LIMIT 1), "
          "(SELECT o.price_pence FROM shop_prices o JOIN sites os ON os.id = o.site_id "
          "WHERE o.product_id = p.id AND o.site_id IS NOT clock.site AND os.deleted_at IS NULL "
          "AND (o.price_pence IS NOT NULL OR p.price_pence IS NOT NULL) "
          "ORDER BY CASE WHEN COALESCE(o.ranged, 1) = 1 THEN 0 ELSE 1 END, julianday(o.created_at), o.site_id "
          "LIMIT 1)) END, p.price_pence) AS shop_price")
          .arg(scheduledPriceSql(QStringLiteral("p.id")), kNotYetInShop),
      QStringLiteral("sp.suggested_price_pence AS suggested_price"),
      QStringLiteral("sp.price_changed_at AS price_changed_at"),
      QStringLiteral("sp.price_changed_by AS price_changed_by"),
      // Other shops' costs are theirs: a product not yet taken on keeps none
      // when another shop prices it.
      QStringLiteral("CASE WHEN sp.own_cost_only = 1 THEN sp.cost_pence "
                     "WHEN %1 AND EXISTS (SELECT 1 FROM shop_prices o WHERE o.product_id = p.id "
                     "AND o.site_id IS NOT clock.site) THEN NULL "
                     "ELSE COALESCE(sp.cost_pence, p.cost_pence) END AS shop_cost")
          .arg(kNotYetInShop),
      QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END AS in_shop").arg(PowerSyncCatalogueRepository::inShopSql()),
      QStringLiteral("(SELECT dp.price_pence FROM day_prices dp WHERE dp.product_id = p.id "
                     "AND julianday(dp.valid_until) > julianday(clock.now) "
                     "ORDER BY julianday(dp.entered_at) DESC LIMIT 1) AS day_price"),
      QStringLiteral("CASE WHEN p.group_prices_enabled = 1 THEN "
                     "(SELECT json_group_object(g.code, %1 ORDER BY g.sort, g.code) FROM prk_groups g "
                     "WHERE g.active = 1 AND g.code IS NOT NULL AND %1 IS NOT NULL) END AS group_prices")
          .arg(groupPrice),
      // Member prices of any of the product's barcodes; a barcode list that
      // is no JSON list counts as empty.
      QStringLiteral(
          "(SELECT json_group_array(json_object('id', m.member_price_id, 'price', m.price_pence, 'name', m.name, "
          "'tier', m.tier, 'hours', CASE WHEN json_valid(m.hours) THEN json(m.hours) END, "
          "'starts_at', m.starts_at, 'ends_at', m.ends_at)) "
          "FROM prk_member_prices m WHERE m.status = 'active' AND m.price_pence IS NOT NULL "
          "AND EXISTS (SELECT 1 FROM json_each(CASE WHEN json_valid(m.barcodes) THEN "
          "CASE WHEN json_type(m.barcodes) = 'array' THEN m.barcodes END END) j "
          "WHERE j.value = p.barcode "
          "OR j.value IN (SELECT pb.barcode FROM product_barcodes pb WHERE pb.product_id = p.id))) "
          "AS member_prices"),
      QStringLiteral("COALESCE(sp.ranged, 1) AS shop_ranged"),
      QStringLiteral("sp.reorder_level AS reorder_level"),
      QStringLiteral("sp.reorder_qty AS reorder_qty"),
      QStringLiteral("%1 AS level").arg(stockLevelSql(stockProduct)),
      QStringLiteral("(SELECT SUM(COALESCE(m.quantity_delta_milli, m.quantity_delta * 1000)) FROM stock_movements m "
                     "WHERE m.product_id = %1 OR m.product_id IN "
                     "(SELECT x.id FROM products x WHERE x.stock_product_id = %1)) AS pending")
          .arg(stockProduct),
      QStringLiteral(
          "CASE WHEN p.is_kit = 1 THEN (SELECT json_group_array(json_object("
          "'product_id', k.component_product_id, 'quantity', k.quantity, "
          "'name', COALESCE(NULLIF(c.display_name, ''), c.name), "
          "'price_pence', COALESCE(%1, csp.price_pence, c.price_pence), "
          "'vat_rate', c.vat_rate, 'tax_rate_id', c.tax_rate_id, 'department_id', c.department_id, "
          "'track_stock', COALESCE(c.track_stock, 1), "
          "'on_hand_milli', COALESCE(%2, 0) + COALESCE((SELECT SUM(COALESCE(cm.quantity_delta_milli, "
          "cm.quantity_delta * 1000)) FROM stock_movements cm WHERE cm.product_id = k.component_product_id), 0)) "
          "ORDER BY k.sort, k.id) "
          "FROM product_kit_components k "
          "LEFT JOIN products c ON c.id = k.component_product_id "
          "LEFT JOIN site_products csp ON csp.id = "
          "(SELECT f.id FROM site_products f WHERE f.product_id = k.component_product_id LIMIT 1) "
          "WHERE k.kit_product_id = p.id) END AS kit_components")
          .arg(scheduledPriceSql(QStringLiteral("k.component_product_id")),
               stockLevelSql(QStringLiteral("k.component_product_id"))),
  };

  if (!extra.isEmpty()) columns << extra;
  return productSelect(columns.join(QStringLiteral(", "))) + QStringLiteral("WHERE ");
}

// The placeholders of a list of values: "?, ?, ?".
QString placeholders(qsizetype count) {
  QStringList marks;
  for (qsizetype i = 0; i < count; ++i) marks << QStringLiteral("?");
  return marks.join(QStringLiteral(", "));
}

QVariantList asValues(const QList<QString>& texts) {
  QVariantList values;
  for (const QString& text : texts) values << text;
  return values;
}

// The first spelling, in order, that one of the products carries as its PLU.
std::optional<Product> firstBySpelling(const std::vector<Product>& products, const QList<QString>& spellings,
                                       bool forSale) {
  for (const QString& spelling : spellings) {
    for (const Product& product : products) {
      if (product.pluCode == spelling && product.forSale() == forSale) return product;
    }
  }
  return std::nullopt;
}

std::exception_ptr readFailure(const QString& message) {
  return std::make_exception_ptr(std::runtime_error(message.toStdString()));
}

// Delivers each result of a watched query as a list.
template <typename T>
std::unique_ptr<CatalogueWatch> watchRows(std::unique_ptr<WatchedQuery> query,
                                          std::function<QList<T>(const SqlRows&)> read,
                                          CatalogueListener<QList<T>> onList, CatalogueErrorListener onError) {
  return watchQueryRows<CatalogueWatch, QList<T>>(std::move(query), std::move(read), std::move(onList),
                                                  std::move(onError));
}

class ProductChangesWatch final : public CatalogueWatch {
 public:
  explicit ProductChangesWatch(std::shared_ptr<ProductChangeStream> stream) : _stream(std::move(stream)) {}
  [[nodiscard]] ProductChangeStream* stream() const { return _stream.get(); }

 private:
  std::shared_ptr<ProductChangeStream> _stream;
};

}  // namespace

PowerSyncCatalogueRepository::PowerSyncCatalogueRepository(std::shared_ptr<SyncDatabase> db,
                                                           std::shared_ptr<ProductSearchIndex> searchIndex,
                                                           IdentityReader identity, NowReader now)
    : _db(std::move(db)),
      _searchIndex(std::move(searchIndex)),
      _identity(std::move(identity)),
      _now(now ? std::move(now) : NowReader(&tillNow)) {}

PowerSyncCatalogueRepository::~PowerSyncCatalogueRepository() = default;

QString PowerSyncCatalogueRepository::productSql() {
  static const QString sql = buildProductSql();
  return sql;
}

QString PowerSyncCatalogueRepository::productWithPackSql() {
  static const QString sql = buildProductSql(
      QStringLiteral("(SELECT pb.pack_qty FROM product_barcodes pb WHERE pb.barcode = ? LIMIT 1) AS scan_pack"));
  return sql;
}

QString PowerSyncCatalogueRepository::inShopSql() {
  return QStringLiteral("(NOT %1 OR %2)").arg(kNotYetInShop, kHasShopAdd);
}

QString PowerSyncCatalogueRepository::liveSql(const QString& prefix) {
  return QStringList{QStringLiteral("1 = 1"), prefix + QStringLiteral("active = 1"),
                     prefix + QStringLiteral("deleted_at IS NULL")}
      .join(QStringLiteral(" AND "));
}

QStringList PowerSyncCatalogueRepository::productTableNames() {
  static const QStringList names = [] {
    QStringList out;
    for (const char* table :
         {"products", "brands", "site_products", "stock_levels", "stock_movements", "product_kit_components",
          "scheduled_prices", "day_prices", "shop_prices", "shop_adds", "sites"}) {
      const QString name = QString::fromLatin1(table);
      out << name << kSyncedPrefix + name << kLocalPrefix + name;
    }
    return out;
  }();
  return names;
}

std::optional<QString> PowerSyncCatalogueRepository::siteId() const {
  const std::optional<TillIdentity> identity = _identity ? _identity() : std::nullopt;
  if (!identity || identity->site.id.isEmpty()) return std::nullopt;
  return identity->site.id;
}

Instant PowerSyncCatalogueRepository::now() const { return _now(); }

QVariantList PowerSyncCatalogueRepository::clockArgs() const {
  const std::optional<QString> site = siteId();
  return {isoNow(now()), site ? QVariant(*site) : QVariant()};
}

QCoro::Task<std::vector<Product>> PowerSyncCatalogueRepository::readProducts(QString conditions, QVariantList params) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const QString sql = productSql() + conditions;
  const QVariantList values = clockArgs() + params;
  const SqlRows rows = co_await db->getAll(sql, values);
  co_return productsFromRows(rows);
}

QCoro::Task<std::optional<Product>> PowerSyncCatalogueRepository::firstProduct(QString conditions,
                                                                               QVariantList params) {
  const QString firstOnly = conditions + QStringLiteral(" LIMIT 1");
  std::vector<Product> products = co_await readProducts(firstOnly, params);
  if (products.empty()) co_return std::nullopt;
  co_return std::move(products.front());
}

QCoro::Task<std::optional<Product>> PowerSyncCatalogueRepository::productById(QString id) {
  const QString conditions = QStringLiteral("p.id = ?");
  const QVariantList params{id};
  co_return co_await firstProduct(conditions, params);
}

QCoro::Task<std::optional<Product>> PowerSyncCatalogueRepository::departmentItem(QString departmentId) {
  const QString conditions =
      QStringLiteral("p.department_id = ? AND p.department_item = 1 AND %1").arg(liveSql(QStringLiteral("p.")));
  const QVariantList params{departmentId};
  co_return co_await firstProduct(conditions, params);
}

QCoro::Task<std::optional<Product>> PowerSyncCatalogueRepository::findByCode(QString code) {
  std::optional<CodeProduct> found = co_await findForSale(std::move(code));
  if (!found) co_return std::nullopt;
  co_return std::move(found->product);
}

QCoro::Task<std::optional<CatalogueRepository::CodeProduct>> PowerSyncCatalogueRepository::findForSale(QString code) {
  const QString wanted = code.trimmed();
  // An empty scan would otherwise find a product stored with an empty barcode.
  if (wanted.isEmpty()) co_return std::nullopt;
  // The ways a code names a product, tried in this order, and the units one
  // scan of it sells, all in one read: this runs on every scan.
  const QString liveX = liveSql(QStringLiteral("x."));
  QStringList tries;
  QVariantList params{wanted};
  if (PluRules::isValid(wanted)) {
    tries << QStringLiteral("(SELECT x.id FROM products x WHERE %1 AND x.plu_code = ? LIMIT 1)").arg(liveX);
    params << wanted;
  }
  tries << QStringLiteral("(SELECT x.id FROM products x WHERE %1 AND x.barcode = ? LIMIT 1)").arg(liveX)
        << QStringLiteral("(SELECT x.id FROM products x WHERE %1 AND x.id = "
                          "(SELECT pb.product_id FROM product_barcodes pb WHERE pb.barcode = ? LIMIT 1))")
               .arg(liveX);
  params << wanted << wanted;
  // A PLU keyed in another spelling: the first spelling, in order, that a
  // product for sale carries.
  const QList<QString> spellings = PluRules::writtenAs(wanted);
  if (spellings.size() >= 2) {
    QStringList order;
    for (qsizetype i = 0; i < spellings.size(); ++i) order << QStringLiteral("WHEN ? THEN %1").arg(i);
    tries << QStringLiteral("(SELECT x.id FROM products x WHERE %1 AND x.plu_code IN (%2) "
                            "ORDER BY CASE x.plu_code %3 END LIMIT 1)")
                 .arg(liveX, placeholders(spellings.size()), order.join(u' '));
    params << asValues(spellings) << asValues(spellings);
  }
  const QString conditions = liveSql(QStringLiteral("p.")) + QStringLiteral(" AND p.id = COALESCE(%1) LIMIT 1")
                                                                  .arg(tries.join(QStringLiteral(", ")));
  const std::shared_ptr<SyncDatabase> db = _db;
  const QString sql = productWithPackSql() + conditions;
  const QVariantList values = clockArgs() + params;
  const std::optional<SqlRow> row = co_await db->getOptional(sql, values);
  if (!row) co_return std::nullopt;
  const std::int64_t pack = row->integer(u"scan_pack").value_or(1);
  co_return CodeProduct{productFromRow(*row), pack < 1 ? 1 : pack};
}

QCoro::Task<std::optional<QString>> PowerSyncCatalogueRepository::notForSaleName(QString code) {
  const QString wanted = code.trimmed();
  if (wanted.isEmpty()) co_return std::nullopt;
  QList<QString> spellings = PluRules::writtenAs(wanted);
  if (spellings.isEmpty()) spellings << wanted;
  // A product without a stored active flag is switched off as well.
  const QString sql = QStringLiteral(
                          "(p.plu_code IN (%1) OR p.barcode = ? "
                          "OR p.id = (SELECT pb.product_id FROM product_barcodes pb WHERE pb.barcode = ? LIMIT 1)) "
                          "AND (p.active IS NOT 1 OR p.deleted_at IS NOT NULL)")
                          .arg(placeholders(spellings.size()));
  const QVariantList params = asValues(spellings) + QVariantList{wanted, wanted};
  const std::optional<Product> found = co_await firstProduct(sql, params);
  if (!found) co_return std::nullopt;
  co_return found->displayName();
}

QCoro::Task<std::int64_t> PowerSyncCatalogueRepository::packSize(QString code) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const QString sql = QStringLiteral("SELECT pack_qty FROM product_barcodes WHERE barcode = ? LIMIT 1");
  const QVariantList params{code.trimmed()};
  const std::optional<SqlRow> row = co_await db->getOptional(sql, params);
  const std::int64_t pack = row ? row->integer(u"pack_qty").value_or(1) : 1;
  co_return pack < 1 ? 1 : pack;
}

QCoro::Task<std::optional<ScaleScan>> PowerSyncCatalogueRepository::findScaleLabel(QString code) {
  const std::optional<ScaleLabel> label = readScaleLabel(code.trimmed());
  if (!label) co_return std::nullopt;
  ScaleScan scan{*label};
  const QList<QString> spellings = label->pluCodes();
  if (spellings.isEmpty()) co_return scan;
  const QString conditions = QStringLiteral("p.plu_code IN (%1)").arg(placeholders(spellings.size()));
  const QVariantList params = asValues(spellings);
  const std::vector<Product> carriers = co_await readProducts(conditions, params);
  scan.product = firstBySpelling(carriers, spellings, true);
  if (const std::optional<Product> off = firstBySpelling(carriers, spellings, false)) {
    scan.notForSaleName = off->displayName();
  }
  co_return scan;
}

namespace {

QCoro::Task<std::int64_t> soldUnderReduction(std::shared_ptr<SyncDatabase> db, QString reductionId) {
  // Parts of kits are not counted, nor lines of voided sales.
  const QString sql = QStringLiteral(
      "SELECT COALESCE(SUM(COALESCE(l.quantity_milli, l.quantity * 1000)), 0) AS sold FROM sale_lines l "
      "WHERE l.reduction_id = ? AND l.parent_line_id IS NULL "
      "AND NOT EXISTS (SELECT 1 FROM sale_voids v WHERE v.sale_id = l.sale_id)");
  const QVariantList params{reductionId};
  const SqlRow row = co_await db->get(sql, params);
  co_return row.integer(u"sold").value_or(0);
}

// Turns one result of the promotion query into promotions, with the
// category tree read afresh (a change of categories alone is not watched).
QCoro::Task<void> deliverPromotions(std::shared_ptr<SyncDatabase> db, std::shared_ptr<quint64> latest,
                                    QPointer<CatalogueWatch> alive, CatalogueListener<QList<Promotion>> onList,
                                    CatalogueErrorListener onError, SqlRows rows) {
  const quint64 mine = ++*latest;
  QList<Promotion> promotions;
  try {
    const QString treeSql = QStringLiteral("SELECT id, parent_id FROM departments WHERE parent_id IS NOT NULL");
    const QVariantList none;
    const SqlRows tree = co_await db->getAll(treeSql, none);
    CategoryChildren children;
    for (const SqlRow& row : tree) {
      const std::optional<QString> id = row.text(u"id");
      const std::optional<QString> parent = row.text(u"parent_id");
      if (id && parent) children[*parent] << *id;
    }
    promotions = promotionsFromRows(rows, children);
  } catch (...) {
    if (alive && *latest == mine && onError) onError(std::current_exception());
    co_return;
  }
  if (alive && *latest == mine) onList(promotions);
}

}  // namespace

QCoro::Task<std::optional<ReducedScan>> PowerSyncCatalogueRepository::findReduction(QString code) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const QString prefixSql = QStringLiteral("SELECT reduced_barcode_prefix FROM organisation_settings LIMIT 1");
  const QVariantList none;
  const std::optional<SqlRow> settings = co_await db->getOptional(prefixSql, none);
  QString prefix = settings ? settings->text(u"reduced_barcode_prefix").value_or(QString()).trimmed() : QString();
  // An empty prefix would make every unknown 6- to 9-digit barcode a reduced label.
  if (prefix.isEmpty()) prefix = QStringLiteral("R");
  const std::optional<std::int64_t> number = reducedLabelNumber(code, prefix);
  if (!number) co_return std::nullopt;

  const QString reductionSql = QStringLiteral(
      "SELECT id, product_id, price_pence, quantity_milli FROM reductions "
      "WHERE number = ? AND deleted_at IS NULL LIMIT 1");
  const QVariantList byNumber{QVariant::fromValue<qint64>(*number)};
  const std::optional<SqlRow> reduction = co_await db->getOptional(reductionSql, byNumber);
  // A reduction without a price would sell its product for nothing.
  if (!reduction || !reduction->integer(u"price_pence")) co_return ReducedScan{ReducedLabelEnded{}};
  const QString id = reduction->text(u"id").value_or(QString());
  const QString productSql = QStringLiteral("p.id = ? AND %1").arg(liveSql(QStringLiteral("p.")));
  const QVariantList productParams{reduction->text(u"product_id").value_or(QString())};
  const std::optional<Product> product = co_await firstProduct(productSql, productParams);
  if (!product) co_return ReducedScan{ReducedLabelEnded{}};
  const std::int64_t sold = co_await soldUnderReduction(db, id);
  co_return ReducedScan{ReducedLabel{id, *product, *reduction->integer(u"price_pence"),
                                     reduction->integer(u"quantity_milli").value_or(0) - sold}};
}

QCoro::Task<std::int64_t> PowerSyncCatalogueRepository::reductionLeftMilli(QString reductionId) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const QString sql = QStringLiteral("SELECT quantity_milli FROM reductions WHERE id = ? AND deleted_at IS NULL");
  const QVariantList params{reductionId};
  const std::optional<SqlRow> row = co_await db->getOptional(sql, params);
  if (!row) co_return 0;
  const std::int64_t sold = co_await soldUnderReduction(db, reductionId);
  co_return row->integer(u"quantity_milli").value_or(0) - sold;
}

std::unique_ptr<CatalogueWatch> PowerSyncCatalogueRepository::watchDepartments(
    CatalogueListener<QList<Department>> onList, CatalogueErrorListener onError) {
  const QString sql = QStringLiteral("SELECT * FROM departments WHERE %1 ORDER BY sort, name").arg(liveSql());
  std::function<QList<Department>(const SqlRows&)> read = departmentsFromRows;
  return watchRows<Department>(_db->watch(sql), std::move(read), std::move(onList), std::move(onError));
}

std::unique_ptr<CatalogueWatch> PowerSyncCatalogueRepository::watchTaxRates(CatalogueListener<QList<TaxRate>> onList,
                                                                            CatalogueErrorListener onError) {
  // Rates that start later are offered already; ended ones drop out at the
  // next change of the table.
  const QString sql = QStringLiteral(
      "SELECT id, code, name, rate_bp FROM tax_rates WHERE deleted_at IS NULL "
      "AND (valid_to IS NULL OR julianday(valid_to) > julianday('now')) ORDER BY rate_bp DESC, code");
  std::function<QList<TaxRate>(const SqlRows&)> read = [](const SqlRows& rows) {
    QList<TaxRate> rates;
    for (const SqlRow& row : rows) rates << taxRateFromRow(row);
    return rates;
  };
  return watchRows<TaxRate>(_db->watch(sql), std::move(read), std::move(onList), std::move(onError));
}

QCoro::Task<std::optional<QString>> PowerSyncCatalogueRepository::taxRateIdByCode(QString code) {
  const std::shared_ptr<SyncDatabase> db = _db;
  // The organisation's own rate before a shared one, then the latest to start.
  const QString sql = QStringLiteral(
      "SELECT id FROM tax_rates WHERE code = ? AND deleted_at IS NULL "
      "AND (valid_from IS NULL OR julianday(valid_from) <= julianday('now')) "
      "AND (valid_to IS NULL OR julianday(valid_to) > julianday('now')) "
      "ORDER BY CASE WHEN organisation_id IS NOT NULL THEN 0 ELSE 1 END, "
      "CASE WHEN valid_from IS NULL THEN 1 ELSE 0 END, julianday(valid_from) DESC LIMIT 1");
  const QVariantList params{code};
  const std::optional<SqlRow> row = co_await db->getOptional(sql, params);
  if (!row) co_return std::nullopt;
  co_return row->text(u"id");
}

std::unique_ptr<CatalogueWatch> PowerSyncCatalogueRepository::watchProductChanges(std::function<void()> onChange,
                                                                                  CatalogueErrorListener onError) {
  std::shared_ptr<ProductChangeStream> stream = _changes.lock();
  const bool fresh = !stream;
  if (fresh) {
    auto siteReader = [identity = _identity]() -> std::optional<QString> {
      const std::optional<TillIdentity> till = identity ? identity() : std::nullopt;
      if (!till || till->site.id.isEmpty()) return std::nullopt;
      return till->site.id;
    };
    // The last watch to go may go from inside the stream's own signal, so the
    // stream is let go through the event loop once it has stopped.
    stream = std::shared_ptr<ProductChangeStream>(new ProductChangeStream(_db, siteReader, _now),
                                                  [](ProductChangeStream* gone) {
                                                    gone->cancel();
                                                    gone->deleteLater();
                                                  });
    _changes = stream;
  }
  auto watch = std::make_unique<ProductChangesWatch>(stream);
  QObject::connect(stream.get(), &ProductChangeStream::changed, watch.get(), std::move(onChange));
  if (onError) QObject::connect(stream.get(), &ProductChangeStream::failed, watch.get(), std::move(onError));
  // Listened to only once the first watch hears it, so a failure at the
  // start is not lost.
  if (fresh) stream->listen();
  return watch;
}

std::unique_ptr<CatalogueWatch> PowerSyncCatalogueRepository::watchPromotions(
    CatalogueListener<QList<Promotion>> onList, CatalogueErrorListener onError) {
  // The shop is read once: a till enrolled later watches again. Without a
  // shop nothing matches.
  const std::optional<QString> shop = siteId();
  const QVariant site = shop ? QVariant(*shop) : QVariant();
  const QString sql = QStringLiteral(
      "SELECT pr.id, pr.name, pr.type, pr.value, pr.each_prices, pr.buy_qty, pr.free_qty, pr.starts_at, "
      "pr.ends_at, pr.mix_kind, i.product_id, i.department_id, i.group_no, i.group_name, i.qty, "
      "(SELECT json_group_object(g.group_code, g.value) FROM promotion_groups g "
      "WHERE g.promotion_id = pr.id AND g.group_code IS NOT NULL) AS group_values "
      "FROM promotions pr JOIN promotion_items i ON i.promotion_id = pr.id "
      "WHERE pr.deleted_at IS NULL AND pr.paused_at IS NULL "
      "AND EXISTS (SELECT 1 FROM promotion_sites ps WHERE ps.promotion_id = pr.id AND ps.site_id = ?) "
      "ORDER BY pr.id, i.id");
  const QStringList tables{QStringLiteral("promotions"), QStringLiteral("promotion_items"),
                           QStringLiteral("promotion_groups"), QStringLiteral("promotion_sites")};
  auto watch = std::make_unique<QueryWatchOf<CatalogueWatch>>(_db->watch(sql, {site}, tables));

  // Only the newest result's promotions are told.
  auto latest = std::make_shared<quint64>(0);
  const std::shared_ptr<SyncDatabase> db = _db;
  QPointer<CatalogueWatch> alive(watch.get());
  QObject::connect(watch->query(), &WatchedQuery::rowsChanged, watch.get(),
                   [db, latest, alive, onList, onError](const SqlRows& rows) {
                     deliverPromotions(db, latest, alive, onList, onError, rows);
                   });
  QObject::connect(watch->query(), &WatchedQuery::failed, watch.get(), [onError](const QString& message) {
    if (onError) onError(readFailure(message));
  });
  return watch;
}

namespace {

// Typed text as a literal inside a LIKE pattern that says kLikeEscape.
QString escapeLike(QString text) {
  text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  text.replace(QLatin1Char('%'), QStringLiteral("\\%"));
  text.replace(QLatin1Char('_'), QStringLiteral("\\_"));
  return text;
}

const QString kLikeEscape = QStringLiteral(" ESCAPE '\\'");

// Typed text as one full-text string, so that no operator, bracket or quote
// in it is read as query syntax.
QString ftsString(QString text) {
  text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + text + QLatin1Char('"');
}

// Whether every form is long enough for the trigram full-text table.
bool trigramForms(const QList<QString>& forms) {
  return std::all_of(forms.begin(), forms.end(), [](const QString& form) { return form.size() >= 3; });
}

// One of the texts occurs anywhere in the SQL expression `column`.
QString anyOccurs(const QString& column, const QList<QString>& texts, QVariantList& params) {
  QStringList alternatives;
  for (const QString& text : texts) {
    alternatives << column + QStringLiteral(" LIKE ?") + kLikeEscape;
    params << QString(QLatin1Char('%') + escapeLike(text) + QLatin1Char('%'));
  }
  return QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// An SQL text expression without apostrophes and curly single quotes.
QString withoutApostrophes(const QString& column) {
  return QStringLiteral("replace(replace(replace(%1, '''', ''), '\u2019', ''), '\u2018', '')").arg(column);
}

QString idsAsJson(const QStringList& ids) {
  return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
}

// The conditions every search applies: a live product that is no department
// item, within the query's department, favourites and ranged products.
QStringList searchFilters(const ProductQuery& query, QVariantList& params) {
  QStringList conditions{PowerSyncCatalogueRepository::liveSql(QStringLiteral("p.")),
                         QStringLiteral("p.department_item IS NOT 1")};
  if (query.departmentId) {
    conditions << QStringLiteral("p.department_id = ?");
    params << *query.departmentId;
  }
  if (query.favouritesOnly) conditions << QStringLiteral("p.favourite = 1");
  if (query.rangedOnly) conditions << QStringLiteral("COALESCE(sp.ranged, 1) = 1");
  return conditions;
}

const QString kAmongIds = QStringLiteral("p.id IN (SELECT value FROM json_each(?))");

QStringList idsOf(const SqlRows& rows) {
  QStringList ids;
  for (const SqlRow& row : rows) ids << row.text(QStringLiteral("id")).value_or(QString());
  return ids;
}

// At most this much typed text is searched, and at most this many of its
// words: a paste or a stuck key would otherwise make a query longer than
// the database accepts. Product names are far shorter.
constexpr qsizetype kSearchedChars = 200;
constexpr qsizetype kSearchedWords = 16;

// Typed text as both searches read it: the trimmed text for the code
// match, and its words, each with its forms.
struct TypedSearch {
  QString text;
  QList<QList<QString>> words;
};

TypedSearch typedSearch(const QString& typed) {
  TypedSearch out;
  out.text = typed.trimmed();
  if (out.text.size() > kSearchedChars) {
    qsizetype cut = kSearchedChars;
    if (out.text.at(cut - 1).isHighSurrogate()) --cut;
    out.text = out.text.left(cut).trimmed();
  }
  // Brackets and the signs ^ and + part words as a blank does. Kept in a
  // word, they would hide it from the words of every product, and only the
  // retry through the index would forgive them as a slip.
  static const QRegularExpression marks(QStringLiteral("[()\\[\\]{}^+]"));
  QString wordText = out.text;
  wordText.replace(marks, QStringLiteral(" "));
  wordText = wordText.trimmed();
  if (wordText.size() < 3) return out;
  const QList<QString> words = searchWords(wordText);
  for (const QString& word : words.mid(0, kSearchedWords)) out.words << wordForms(word);
  return out;
}

const QString kByName = QStringLiteral("p.name, p.id");

}  // namespace

QCoro::Task<QList<Product>> PowerSyncCatalogueRepository::searchProducts(ProductQuery query, int limit, int offset) {
  if (limit <= 0) co_return QList<Product>{};
  offset = std::max(offset, 0);
  const std::shared_ptr<ProductSearchIndex> index = _searchIndex;
  if (index && index->usable() && !query.text.trimmed().isEmpty()) {
    std::exception_ptr failure;
    try {
      co_return co_await find(query, limit, offset, true);
    } catch (...) {
      failure = std::current_exception();
    }
    // The plain search reads the same words from the same database: when it
    // fails too, the fault is not the index's, and the index is kept.
    QList<Product> plain = co_await find(query, limit, offset, false);
    co_await index->giveUp(failure, std::nullopt);
    co_return plain;
  }
  co_return co_await find(query, limit, offset, false);
}

QCoro::Task<QList<Product>> PowerSyncCatalogueRepository::find(ProductQuery query, int limit, int offset,
                                                               bool withIndex) {
  const TypedSearch typed = typedSearch(query.text);
  const QString& text = typed.text;
  const QList<QList<QString>>& words = typed.words;
  if (text.isEmpty()) {
    QVariantList params;
    QStringList conditions = searchFilters(query, params);
    conditions << inShopSql();
    co_return co_await page(conditions, params, limit, offset, kByName, {}, {});
  }

  QList<QString> spellings = PluRules::writtenAs(text);
  if (spellings.isEmpty()) spellings = {text};
  const QString spellingMarks = placeholders(spellings.size());
  const QVariantList spellingValues = asValues(spellings);

  const QString first = words.isEmpty() ? text : words.first().first();
  const QString namePrefix = escapeLike(first) + QLatin1Char('%');
  QVariantList nameParams{namePrefix, namePrefix};
  for (const QList<QString>& forms : words) {
    nameParams << QString(QStringLiteral("% ") + escapeLike(forms.first()) + QLatin1Char('%'));
  }
  // After the code hits (rank 0): names that begin with the first word,
  // then products whose every word begins a word, then the rest; by name
  // within a rank.
  auto nameRank = [&](const QString& name, const QString& displayName, const QString& rankText) {
    QStringList starts;
    for (qsizetype i = 0; i < words.size(); ++i) starts << rankText + QStringLiteral(" LIKE ?") + kLikeEscape;
    const QString wordStarts =
        starts.isEmpty() ? QString() : QStringLiteral("WHEN %1 THEN 2 ").arg(starts.join(QStringLiteral(" AND ")));
    return QStringLiteral("WHEN %1 LIKE ?%3 OR %2 LIKE ?%3 THEN 1 %4ELSE 3 END")
        .arg(name, displayName, kLikeEscape, wordStarts);
  };

  QList<Product> found;
  if (withIndex) {
    const QString rank = nameRank(QStringLiteral("coalesce(r.name_key, r.name)"), QStringLiteral("r.display_key"),
                                  QStringLiteral("r.words"));
    found = co_await indexPage(query, text, words, spellings, rank, nameParams, limit, offset);
  } else {
    QVariantList params;
    QStringList conditions = searchFilters(query, params);
    const QString codeMatch = QStringLiteral(
                                  "(p.barcode = ? OR p.plu_code IN (%1) OR EXISTS (SELECT 1 FROM product_barcodes pb "
                                  "WHERE pb.product_id = p.id AND pb.barcode = ?))")
                                  .arg(spellingMarks);
    const QVariantList codeParams = QVariantList{text} + spellingValues + QVariantList{text};
    const QString rankText = searchTextSql(QStringLiteral("b.name"), QStringLiteral("p.display_name"),
                                           QStringLiteral("p.name"), QStringLiteral("p.size"));
    if (words.isEmpty()) {
      conditions << codeMatch;
    } else {
      QStringList everyWord;
      for (const QList<QString>& forms : words) everyWord << anyOccurs(rankText, forms, params);
      conditions
          << QStringLiteral("((%1 AND %2) OR %3)").arg(everyWord.join(QStringLiteral(" AND ")), inShopSql(), codeMatch);
    }
    params << codeParams;
    const QString order =
        QStringLiteral("CASE WHEN p.barcode = ? OR p.plu_code IN (%1) THEN 0 %2, p.name, p.id")
            .arg(spellingMarks, nameRank(withoutApostrophes(QStringLiteral("p.name")),
                                         withoutApostrophes(QStringLiteral("p.display_name")), rankText));
    const QVariantList orderParams = QVariantList{text} + spellingValues + nameParams;
    found = co_await page(conditions, params, limit, offset, order, {}, orderParams);
  }

  if (!found.isEmpty() || offset != 0 || !withIndex || !query.nearWords) co_return found;
  const bool slipPossible =
      std::any_of(words.begin(), words.end(), [](const QList<QString>& forms) { return mayHaveSlip(forms.first()); });
  if (!slipPossible) co_return found;
  co_return co_await nearly(query, words, limit);
}

namespace {

// A statement and its values.
struct SqlQuery {
  QString sql;
  QVariantList params;
};

// The statement reading the ids of a page of word hits (no code hits, no
// short words) ranked through the index, one rank after another.
SqlQuery rankedInIndex(const QString& match, const QList<QList<QString>>& words, const QStringList& filters,
                       const QVariantList& filterParams, const QStringList& inShop, const QString& nameRank,
                       const QVariantList& nameParams, bool inNameOrder, int limit, int offset) {
  // Each rank after the code hits is read on its own, in name order and no
  // further than the page, and only when the ranks before it leave the page
  // short, so the rows of hits beyond the page are never read. The full-text
  // table narrows each rank to the rows that may hold it: names (or display
  // names) beginning with the first word by the name starts, words beginning
  // words by a blank before each word (which also finds every word), and the
  // rest among all hits. The rank itself is the search's own, worked out on
  // those rows. While the index's rows are numbered in name order, the match
  // gives each rank's rows in that order already and the page is read
  // without a sort; otherwise they are sorted by name.
  // The index keeps only the start of each name, so a longer word is
  // looked for by its start.
  const QString nameStarts = QStringLiteral("{starts} : %1")
                                 .arg(ftsString(QChar(ProductSearchIndex::kStartMark) +
                                                words.first().first().left(ProductSearchIndex::kStartLength)));
  QStringList starts;
  for (const QList<QString>& forms : words) starts << ftsString(QLatin1Char(' ') + forms.first());
  const QStringList narrowed{
      QStringLiteral("(%1) AND (%2)").arg(match, nameStarts),
      QStringLiteral("{words} : (%1)").arg(starts.join(QStringLiteral(" AND "))),
      match,
  };
  const QString conditions =
      (QStringList{QStringLiteral("pos_search_fts MATCH ?")} + filters + inShop).join(QStringLiteral(" AND "));
  const QString order = inNameOrder ? QStringLiteral("f.rowid") : QStringLiteral("r.name, r.product_id");
  QStringList parts;
  QVariantList params;
  for (qsizetype i = 0; i < narrowed.size(); ++i) {
    parts << QStringLiteral(
                 "SELECT id FROM (SELECT r.product_id AS id FROM pos_search_fts f JOIN pos_search_rows r "
                 "ON r.n = f.rowid WHERE %1 AND (CASE %2) = %3 ORDER BY %4 LIMIT ?)")
                 .arg(conditions, nameRank)
                 .arg(i + 1)
                 .arg(order);
    params << narrowed.at(i) << filterParams << nameParams << static_cast<qint64>(offset) + limit;
  }
  params << limit << offset;
  return {parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" LIMIT ? OFFSET ?"), params};
}

// The products of `ids` in the order of the ids; an id whose product is
// gone by then is skipped.
QList<Product> inOrderOf(const QStringList& ids, const std::vector<Product>& products) {
  QHash<QString, const Product*> byId;
  for (const Product& product : products) byId.insert(product.id, &product);
  QList<Product> ordered;
  ordered.reserve(ids.size());
  for (const QString& id : ids) {
    if (const Product* product = byId.value(id)) ordered << *product;
  }
  return ordered;
}

}  // namespace

QCoro::Task<QList<Product>> PowerSyncCatalogueRepository::indexPage(ProductQuery query, QString text,
                                                                    QList<QList<QString>> words,
                                                                    QList<QString> spellings, QString nameRank,
                                                                    QVariantList nameParams, int limit, int offset) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const std::optional<QString> site = siteId();
  const QString productRead = productSql() + kAmongIds;
  const QVariantList clock = clockArgs();

  QStringList ftsWords;
  QStringList shortWords;
  QVariantList shortParams;
  for (const QList<QString>& forms : words) {
    if (trigramForms(forms)) {
      QStringList quoted;
      for (const QString& form : forms) quoted << ftsString(form);
      ftsWords << QLatin1Char('(') + quoted.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    } else {
      shortWords << anyOccurs(QStringLiteral("r.words"), forms, shortParams);
    }
  }
  // The typed words are looked for in the words alone, not in the name
  // starts kept beside them for ranking.
  const QString match =
      ftsWords.isEmpty() ? QString() : QStringLiteral("{words} : (%1)").arg(ftsWords.join(QStringLiteral(" AND ")));
  const QString shortTest = shortWords.join(QStringLiteral(" AND "));
  // One word is ranked one rank at a time through the index, so that a word
  // with thousands of hits reads no further than the page; two or more
  // words find few and are ranked all at once. Counting the hits first to
  // choose would cost a whole extra match.
  const bool rankable = words.size() == 1 && !ftsWords.isEmpty() && shortWords.isEmpty();

  // First the few facts that hold for the whole search: whether the shop
  // keeps its own products, and the products whose barcode or PLU (ranked
  // first) or extra barcode (not ranked first) is the text. The index keeps
  // no codes.
  const QString factsSql =
      QStringLiteral(
          "WITH %1, codes(id, first) AS (SELECT c.id, 1 FROM products c WHERE c.barcode = ? "
          "UNION SELECT c.id, 1 FROM products c WHERE c.plu_code IN (%2) "
          "UNION SELECT pb.product_id, 0 FROM product_barcodes pb WHERE pb.barcode = ?) "
          "SELECT (SELECT keeps_own FROM shop) AS keeps_own, (SELECT in_order FROM pos_search_meta) AS in_order, "
          "(SELECT json_group_array(id) FROM codes WHERE first = 1) AS first, "
          "(SELECT json_group_array(DISTINCT id) FROM codes) AS codes")
          .arg(shopSql(QStringLiteral("?")), placeholders(spellings.size()));
  const QVariantList factsParams =
      QVariantList{site ? QVariant(*site) : QVariant(), text} + asValues(spellings) + QVariantList{text};
  // The page's statement, chosen on the facts; none when nothing can match.
  auto pageQuery = [&](const SqlRow& facts) -> std::optional<SqlQuery> {
    const bool keepsOwn = facts.integer(u"keeps_own").value_or(0) == 1;
    const QString firstCodes = facts.text(u"first").value_or(QStringLiteral("[]"));
    const QString codes = facts.text(u"codes").value_or(QStringLiteral("[]"));
    const bool anyFirst = firstCodes != QLatin1String("[]");
    const bool anyCode = codes != QLatin1String("[]");
    const bool inNameOrder = facts.integer(u"in_order") == 1;
    const QString codeHit = QStringLiteral("r.product_id IN (SELECT value FROM json_each(?))");

    const QString rank =
        (anyFirst ? QStringLiteral("CASE WHEN %1 THEN 0 ").arg(codeHit) : QStringLiteral("CASE ")) + nameRank;
    const QVariantList rankParams = (anyFirst ? QVariantList{firstCodes} : QVariantList{}) + nameParams;

    // What every hit must pass, on the facts the index keeps beside the words.
    QStringList filters{QStringLiteral("r.listed = 1")};
    QVariantList filterParams;
    if (query.departmentId) {
      filters << QStringLiteral("r.department_id = ?");
      filterParams << *query.departmentId;
    }
    if (query.favouritesOnly) filters << QStringLiteral("r.favourite = 1");
    if (query.rangedOnly) filters << QStringLiteral("r.ranged = 1");
    // A word hit outside the shop is kept only when it is a code hit as well.
    QStringList inShop;
    QVariantList inShopParams;
    if (keepsOwn) {
      inShop << (anyCode ? QStringLiteral("(r.outside_shop = 0 OR %1)").arg(codeHit)
                         : QStringLiteral("r.outside_shop = 0"));
      if (anyCode) inShopParams << codes;
    }

    if (rankable && !anyCode) {
      return rankedInIndex(match, words, filters, filterParams, inShop, nameRank, nameParams, inNameOrder, limit,
                           offset);
    }

    // Each part of the search selects its hits with their rank.
    QStringList parts;
    QVariantList params;
    auto part = [&](const QString& from, const QStringList& conditions, const QVariantList& conditionParams) {
      parts << QStringLiteral("SELECT r.product_id AS id, %1 AS rank, r.name AS name FROM %2 WHERE %3")
                   .arg(rank, from, (conditions + filters).join(QStringLiteral(" AND ")));
      params << rankParams << conditionParams << filterParams;
    };
    const QString rows = QStringLiteral("pos_search_rows r");
    if (words.isEmpty()) {
      if (!anyCode) return std::nullopt;
      part(rows, {codeHit}, {codes});
    } else if (ftsWords.isEmpty()) {
      // Short words alone are looked for in every row's words.
      QString found = shortTest;
      QVariantList foundParams = shortParams;
      if (anyCode) {
        found = QStringLiteral("(%1 OR %2)").arg(shortTest, codeHit);
        foundParams << codes;
      }
      part(rows, QStringList{found} + inShop, foundParams + inShopParams);
    } else {
      // The full-text match leads, in row order, so that no list of its hits
      // is built first.
      QStringList byWords{QStringLiteral("pos_search_fts MATCH ?")};
      if (!shortTest.isEmpty()) byWords << shortTest;
      part(QStringLiteral("pos_search_fts f JOIN pos_search_rows r ON r.n = f.rowid"), byWords + inShop,
           QVariantList{match} + shortParams + inShopParams);
      // The code hits that the words do not find.
      if (anyCode) {
        QString foundByWords =
            QStringLiteral("EXISTS (SELECT 1 FROM pos_search_fts x WHERE pos_search_fts MATCH ? AND x.rowid = r.n)");
        if (!shortTest.isEmpty()) foundByWords = QStringLiteral("(%1 AND %2)").arg(foundByWords, shortTest);
        part(rows, {codeHit, QStringLiteral("NOT ") + foundByWords}, QVariantList{codes, match} + shortParams);
      }
    }

    // One part is ordered as it is; two are put together first.
    const QString ordered = QStringLiteral(" ORDER BY rank, name, id LIMIT ? OFFSET ?");
    const QString sql =
        parts.size() == 1
            ? parts.first() + ordered
            : QStringLiteral("SELECT id FROM (%1)").arg(parts.join(QStringLiteral(" UNION ALL "))) + ordered;
    params << limit << offset;
    return SqlQuery{sql, params};
  };

  // The facts, the page's ids and its products in one trip to the reading
  // worker: each trip costs about as much as a short read.
  QStringList ids;
  std::vector<Product> products;
  auto read = [&](SqlConnection& reader) {
    const std::optional<SqlRow> facts = reader.queryOptional(factsSql, factsParams);
    if (!facts) throw NoRowError();
    const std::optional<SqlQuery> hits = pageQuery(*facts);
    if (!hits) return;
    ids = idsOf(reader.query(hits->sql, hits->params));
    if (ids.isEmpty()) return;
    products = productsFromRows(reader.query(productRead, clock + QVariantList{idsAsJson(ids)}));
  };
  co_await db->readOnConnection(read);
  co_return inOrderOf(ids, products);
}

QCoro::Task<QList<Product>> PowerSyncCatalogueRepository::page(QStringList conditions, QVariantList params, int limit,
                                                               int offset, QString order, QString join,
                                                               QVariantList orderParams) {
  const std::shared_ptr<SyncDatabase> db = _db;
  const QString sql = productSelect(QStringLiteral("p.id")) + join + QStringLiteral("WHERE ") +
                      conditions.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY ") + order +
                      QStringLiteral(" LIMIT ? OFFSET ?");
  const QVariantList values = clockArgs() + params + orderParams + QVariantList{limit, offset};
  const SqlRows rows = co_await db->getAll(sql, values);
  co_return co_await productsInOrder(idsOf(rows));
}

QCoro::Task<QList<Product>> PowerSyncCatalogueRepository::productsInOrder(QStringList ids) {
  if (ids.isEmpty()) co_return QList<Product>{};
  const QString among = kAmongIds;
  const QVariantList amongParams{idsAsJson(ids)};
  const std::vector<Product> products = co_await readProducts(among, amongParams);
  co_return inOrderOf(ids, products);
}

QCoro::Task<QList<Product>> PowerSyncCatalogueRepository::nearly(ProductQuery query, QList<QList<QString>> words,
                                                                 int limit) {
  const std::shared_ptr<SyncDatabase> db = _db;
  QStringList lookups;
  QVariantList lookupParams;
  for (const QList<QString>& forms : std::as_const(words)) {
    const QString& word = forms.first();
    // A slip may sit in either half, so each half is looked for on its own.
    const QList<QString> texts =
        mayHaveSlip(word) ? QList<QString>{word.left(word.size() / 2), word.mid(word.size() / 2)} : forms;
    lookups << anyOccurs(QStringLiteral("words"), texts, lookupParams);
  }
  const QString sql =
      QStringLiteral("SELECT product_id, words FROM pos_search_rows WHERE ") + lookups.join(QStringLiteral(" AND "));
  const SqlRows rows = co_await db->getAll(sql, lookupParams);
  QStringList kept;
  for (const SqlRow& row : rows) {
    const QString rowWords = row.text(QStringLiteral("words")).value_or(QString());
    const bool every = std::all_of(words.begin(), words.end(),
                                   [&](const QList<QString>& forms) { return nearlyMatches(forms, rowWords); });
    if (every) kept << row.text(QStringLiteral("product_id")).value_or(QString());
  }
  if (kept.isEmpty()) co_return QList<Product>{};

  QVariantList params;
  QStringList conditions = searchFilters(query, params);
  conditions << kAmongIds << inShopSql();
  params << idsAsJson(kept);
  co_return co_await page(conditions, params, limit, 0, kByName, {}, {});
}
