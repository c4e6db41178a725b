/*
 * Reads the customer display's settings, promotions and own media from the till's database and
 * hands them to a listener as one DisplayData. readDisplayData does one full read: the settings
 * come first, because they decide which slide lists are filled and how long idle promotions stay.
 * DisplayDataWatch repeats that read after table changes and on a timer, through runReads, which
 * keeps reads from overlapping. The state they share lives in Reads, which can outlive the watch
 * while a read is suspended. A broken slide row or deal is reported without failing the whole
 * read.
 */
#include "features/customer_display/data/display_data_reader.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "core/db/connector/cloud_fallback.h"
#include "core/db/sync/sync_database.h"
#include "keelson/customer_display/deal_wording.h"
#include "keelson/customer_display/display_message.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/platform/clock.h"

namespace {

const QString kDisplayPhrase = QStringLiteral("customer display");

// The tables a read depends on: a change of any of them reads again.
const QStringList kWatchedTables{
    QStringLiteral("sites"),      QStringLiteral("site_settings"),   QStringLiteral("display_slides"),
    QStringLiteral("promotions"), QStringLiteral("promotion_items"), QStringLiteral("promotion_groups"),
    QStringLiteral("products"),   QStringLiteral("site_products"),   QStringLiteral("organisations"),
};

// Promotions start and end by the clock without any table changing, so a timed read is needed to
// notice them.
constexpr std::chrono::seconds kRereadEvery{60};

// Text made of spaces is not empty here, though numberOf still finds no number in it.
bool isEmpty(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return true;
  return value.typeId() == QMetaType::QString && value.toString().isEmpty();
}

// The value as a number, from a number column or numeric text; none otherwise.
std::optional<double> numberOf(const QVariant& value) {
  if (isEmpty(value)) return std::nullopt;
  bool ok = false;
  const double number =
      value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
  // Text such as "inf" or "nan" converts successfully, so the finite check is what keeps it out.
  if (!ok || !std::isfinite(number)) return std::nullopt;
  return number;
}

// The number 0 and the text "0" or "0.0" all match. Empty values and text that is no number do
// not, so onUnlessZero treats both as on.
bool equalsZero(const QVariant& value) {
  const std::optional<double> number = numberOf(value);
  return number && *number == 0;
}

// On unless the column holds 0; an empty column is on.
bool onUnlessZero(const QVariant& value) { return isEmpty(value) || !equalsZero(value); }

// The number cut to a whole number (the fallback when empty or not a number),
// then held to 3..30.
std::int64_t secondsOf(const QVariant& value, std::int64_t fallback) {
  const std::optional<double> number = numberOf(value);
  // The first clamp keeps the cast within the integer's range, as casting a larger double is
  // undefined. So 12.9 gives 12, 2.5 is cut to 2 and raised to 3, and 1e20 ends at 30.
  const std::int64_t whole = number ? std::int64_t(std::clamp(std::trunc(*number), -1e9, 1e9)) : fallback;
  return std::clamp<std::int64_t>(whole, 3, 30);
}

// Keeps numbers and booleans as such in the JSON; types not listed go in as text.
OrderedJson jsonOf(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return nullptr;
  switch (value.typeId()) {
    case QMetaType::Bool:
      return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return value.toLongLong();
    case QMetaType::Double:
      return value.toDouble();
    case QMetaType::QByteArray:
      return value.toByteArray().toStdString();
    default:
      return value.toString().toStdString();
  }
}

QString textOf(const SqlRow& row, QStringView column) { return row.text(column).value_or(QString()); }

// One broken row must not take every other slide off the display: it is
// reported and left out.
void reportSkippedRow() { reportError(std::current_exception(), std::nullopt, kDisplayPhrase); }

// Gives a promotion slide the template and figures of its deal. A promotion
// whose figures cannot be read keeps the slide as it is.
QCoro::Task<Slide> withDeal(SqlContext& db, Slide slide) {
  if (slide.kind != SlideKind::promotion || !slide.promotionId) co_return slide;
  try {
    auto reading = promotionFactsOf(db, *slide.promotionId);
    const std::optional<PromotionFacts> facts = co_await reading;
    if (!facts) co_return slide;
    // A template set on the slide wins over the default for the deal's kind.
    const DisplayTemplate look = slide.displayTemplate.value_or(defaultTemplate(facts->kind));
    co_return slide.withTemplate(look, templateDataOf(*facts));
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("customer display promotion"));
  }
  co_return slide;
}

}  // namespace

TillDisplaySettings tillDisplaySettingsFromRow(const std::optional<SqlRow>& row) {
  TillDisplaySettings settings;
  // A site without a settings row gets the defaults of the type itself.
  if (!row) return settings;
  const SqlRow& r = *row;

  BannerPosition position = bannerPositionFromKey(r.text(u"display_sale_position"));
  // A stored 0 turns the banners off whatever the position says. Otherwise banners are wanted, so
  // a position of none cannot stand and becomes right.
  if (equalsZero(r.value(u"display_sale_promotions"))) {
    position = BannerPosition::none;
  } else if (position == BannerPosition::none) {
    position = BannerPosition::right;
  }
  settings.saleBanners = position;
  settings.showSavings = onUnlessZero(r.value(u"display_show_savings"));
  // Only the exact text "dark" selects the dark palette; a missing or different value gives light.
  settings.palette = r.text(u"display_theme") == QStringLiteral("dark") ? PosPalette::dark : PosPalette::light;
  const QString thankYou = textOf(r, u"display_thank_you").trimmed();
  settings.thankYou = thankYou.isEmpty() ? std::nullopt : std::optional<QString>(thankYou);
  // An empty column gives 5 seconds, while a stored 0 counts as a number and is raised to 3.
  settings.thankYouSeconds = secondsOf(r.value(u"display_thank_you_seconds"), 5);
  settings.thankYouQr = onUnlessZero(r.value(u"display_thank_you_qr"));
  settings.idlePromotions = onUnlessZero(r.value(u"display_idle_promotions"));
  settings.idleSeconds = secondsOf(r.value(u"display_idle_seconds"), 8);
  return settings;
}

QCoro::Task<QList<OwnMedia>> ownMedia(SqlContext& db, QString siteId) {
  // `sort` fixes the order in which the slides are later appended to the lists.
  auto querying = db.getAll(QStringLiteral("SELECT kind, seconds, media_url, shown_on FROM display_slides "
                                           "WHERE site_id = ? AND kind IN ('image', 'video') "
                                           "AND media_url IS NOT NULL ORDER BY sort"),
                            {siteId});
  const SqlRows rows = co_await querying;
  QList<OwnMedia> media;
  for (const SqlRow& row : rows) {
    try {
      OrderedJson slideRow = OrderedJson::object();
      slideRow["kind"] = jsonOf(row.value(u"kind"));
      slideRow["seconds"] = jsonOf(row.value(u"seconds"));
      slideRow["media_url"] = jsonOf(row.value(u"media_url"));
      slideRow["own"] = 1;
      const QString kind = textOf(row, u"kind");
      // An image is kept from one list only by "idle" or "sale"; with an empty value it joins
      // both. A video marked "sale" still goes to the idle list alone.
      const QString shownOn = textOf(row, u"shown_on");
      // Videos play only while the display is idle, never beside the basket.
      media.append(OwnMedia{slideOfRow(slideRow), kind == QStringLiteral("video") || shownOn != QStringLiteral("sale"),
                            kind != QStringLiteral("video") && shownOn != QStringLiteral("idle")});
    } catch (...) {
      reportSkippedRow();
    }
  }
  co_return media;
}

QCoro::Task<QList<Slide>> runningPromotions(SqlContext& db, std::int64_t seconds) {
  // One instant serves both bounds of the query, so start and end are judged at the same moment.
  const QString now = isoNow(tillNow());
  // The start is inclusive and the end exclusive: a promotion ending exactly now is left out.
  // julianday compares points in time rather than text, and a start or end it cannot parse gives
  // NULL, which also drops the row. The last condition leaves out promotions that have groups but
  // neither a value nor a free quantity.
  auto querying = db.getAll(
      QStringLiteral("SELECT id, name, display_template, display_background, starts_at, ends_at FROM promotions "
                     "WHERE deleted_at IS NULL AND paused_at IS NULL AND julianday(starts_at) <= julianday(?) "
                     "AND (ends_at IS NULL OR julianday(ends_at) > julianday(?)) "
                     "AND NOT (value IS NULL AND free_qty IS NULL AND EXISTS "
                     "(SELECT 1 FROM promotion_groups g WHERE g.promotion_id = promotions.id)) "
                     "ORDER BY starts_at, name"),
      {now, now});
  const SqlRows rows = co_await querying;
  QList<Slide> slides;
  for (const SqlRow& row : rows) {
    // Declared outside the try block so that the converted slide is still there for the deal
    // lookup below.
    std::optional<Slide> slide;
    try {
      OrderedJson slideRow = OrderedJson::object();
      slideRow["kind"] = "promotion";
      slideRow["seconds"] = seconds;
      slideRow["headline"] = jsonOf(row.value(u"name"));
      slideRow["background"] = jsonOf(row.value(u"display_background"));
      slideRow["promotion_id"] = jsonOf(row.value(u"id"));
      slideRow["starts_at"] = jsonOf(row.value(u"starts_at"));
      slideRow["ends_at"] = jsonOf(row.value(u"ends_at"));
      slideRow["display_template"] = jsonOf(row.value(u"display_template"));
      slide = slideOfRow(slideRow);
    } catch (...) {
      reportSkippedRow();
      continue;
    }
    // Runs the deal queries of one promotion after another, which keeps the slides in query order.
    // withDeal handles its own errors, so a failed lookup still yields a slide.
    auto filling = withDeal(db, *slide);
    Slide filled = co_await filling;
    slides.append(std::move(filled));
  }
  co_return slides;
}

QCoro::Task<std::optional<PromotionFacts>> promotionFactsOf(SqlContext& db, QString promotionId) {
  auto readingPromotion = db.getOptional(
      QStringLiteral("SELECT type, mix_kind, value, buy_qty, free_qty, ends_at FROM promotions WHERE id = ?"),
      {promotionId});
  const std::optional<SqlRow> promotion = co_await readingPromotion;
  // withDeal takes none as a reason to keep its slide unchanged.
  if (!promotion) co_return std::nullopt;

  // The inner join drops items whose product row is missing, while a product without a brand
  // stays. A price from the shop's row goes before the product's own.
  auto readingItems = db.getAll(
      QStringLiteral("SELECT i.group_no, i.group_name, i.qty, pr.display_name, pr.name, pr.size, b.name AS brand, "
                     "COALESCE(sp.price_pence, pr.price_pence) AS price, pr.image_url "
                     "FROM promotion_items i JOIN products pr ON pr.id = i.product_id "
                     "LEFT JOIN brands b ON b.id = pr.brand_id ") +
          shopRowJoin(QStringLiteral("sp"), QStringLiteral("pr.id")) +
          QStringLiteral(" WHERE i.promotion_id = ? ORDER BY i.group_no, i.id"),
      {promotionId});
  const SqlRows items = co_await readingItems;

  // The member price is kept as the value of a group row with the code 'member', apart from the
  // promotion's own value.
  auto readingMember = db.getOptional(
      QStringLiteral("SELECT value FROM promotion_groups WHERE promotion_id = ? AND group_code = 'member'"),
      {promotionId});
  const std::optional<SqlRow> member = co_await readingMember;

  // Items without a group number belong to the first group.
  std::map<qint64, PromoGroup> groups;
  for (const SqlRow& row : items) {
    const qint64 number = row.integer(u"group_no").value_or(1);
    // Must be asked before the next line, because operator[] creates the missing group and the
    // name would then never be set.
    const bool first = !groups.contains(number);
    PromoGroup& group = groups[number];
    if (first) group.groupName = textOf(row, u"group_name");
    PromoItem item;
    const QString displayName = textOf(row, u"display_name").trimmed();
    // A display name replaces the whole composed name, so brand and size are not added to it.
    item.name =
        displayName.isEmpty() ? promoName(row.text(u"brand"), textOf(row, u"name"), row.text(u"size")) : displayName;
    item.price = row.integer(u"price");
    item.imageUrl = row.text(u"image_url");
    item.qty = int(row.integer(u"qty").value_or(1));
    group.items.append(item);
  }

  const SqlRow& p = *promotion;
  PromotionFacts facts;
  const std::optional<qint64> freeQty = p.integer(u"free_qty");
  // A NULL free quantity is passed on as none, which keeps it apart from a stored 0; facts.freeQty
  // below turns both into 0.
  facts.kind =
      promoKindOf(p.text(u"type"), freeQty ? std::optional<int>(int(*freeQty)) : std::nullopt, p.text(u"mix_kind"));
  // NULL becomes 0 here, so a buy-get deal without a value is marked free further down.
  facts.value = p.integer(u"value").value_or(0);
  facts.buyQty = int(p.integer(u"buy_qty").value_or(0));
  facts.freeQty = int(freeQty.value_or(0));
  const QString endsAt = textOf(p, u"ends_at");
  if (!endsAt.isEmpty()) {
    const std::optional<Instant> instant = parseDateTime(endsAt);
    // withDeal catches this and reports it, and the slide stays without the deal's figures.
    if (!instant) throw std::runtime_error("the promotion's end is not a date-time");
    facts.endsAt = shopTime(*instant);
  }
  if (member) facts.memberPence = member->integer(u"value");
  // The map is ordered by key, so the groups are appended by rising number.
  for (auto& [number, group] : groups) facts.groups.append(std::move(group));
  facts.free = facts.kind == PromoKind::buyGet && facts.value == 0;
  co_return facts;
}

QCoro::Task<DisplayData> readDisplayData(SqlContext& db, QString organisationId, QString siteId) {
  auto readingSite = db.getOptional(QStringLiteral("SELECT brand_colour FROM sites WHERE id = ?"), {siteId});
  const std::optional<SqlRow> site = co_await readingSite;
  auto readingOrganisation =
      db.getOptional(QStringLiteral("SELECT name FROM organisations WHERE id = ?"), {organisationId});
  const std::optional<SqlRow> organisation = co_await readingOrganisation;
  auto readingSettings = db.getOptional(QStringLiteral("SELECT * FROM site_settings WHERE site_id = ?"), {siteId});
  const std::optional<SqlRow> settingsRow = co_await readingSettings;
  const TillDisplaySettings settings = tillDisplaySettingsFromRow(settingsRow);
  auto readingMedia = ownMedia(db, siteId);
  const QList<OwnMedia> media = co_await readingMedia;

  DisplayData data;
  data.settings = settings;
  // Switching idle promotions off skips their queries, but the shop's own media still fill the
  // idle list.
  if (settings.idlePromotions) {
    auto promoting = runningPromotions(db, settings.idleSeconds);
    data.idle = co_await promoting;
  }
  // Own media follow the promotions, here as in the sale list.
  for (const OwnMedia& own : media) {
    if (own.idle) data.idle.append(own.slide);
  }
  // Without banners the sale list stays empty, even when own images are meant for it.
  if (settings.saleBanners != BannerPosition::none) {
    // The idle seconds from the settings do not apply beside the basket; the function's default is
    // used.
    auto promoting = runningPromotions(db);
    data.sale = co_await promoting;
    for (const OwnMedia& own : media) {
      if (own.sale) data.sale.append(own.slide);
    }
  }
  data.colour = displayColourOf(site ? site->text(u"brand_colour") : std::nullopt);
  data.businessName = organisation ? textOf(*organisation, u"name") : QString();
  // The shop cannot choose the animations.
  data.idleAnimation = BannerAnimation::fade;
  data.saleAnimation = BannerAnimation::fade;
  co_return data;
}

// Shared by the watch and the running coroutine, so a suspended read still has valid state after
// the watch is destroyed.
struct DisplayDataWatch::Reads {
  std::shared_ptr<SyncDatabase> db;
  QString organisationId;
  QString siteId;
  Listener onData;
  // True while a round of reads runs; refresh() starts no second one meanwhile.
  bool busy = false;
  // Set when a refresh is asked for during a round, so that the result is followed by a fresh
  // read.
  bool again = false;
  // Cleared by the watch's destructor; from then on onData is not called.
  bool alive = true;
};

namespace {

// Reads until no request came in during the last read. A failed read ends the
// round and drops a request made during it; the next request reads again.
QCoro::Task<> runReads(std::shared_ptr<DisplayDataWatch::Reads> reads) {
  while (reads->alive) {
    // Cleared before the read starts: a request arriving during the wait sets it again and is seen
    // below. Clearing it after the read would lose that request.
    reads->again = false;
    std::optional<DisplayData> data;
    try {
      auto reading = readDisplayData(*reads->db, reads->organisationId, reads->siteId);
      data = co_await reading;
    } catch (...) {
      if (reads->alive) reportError(std::current_exception(), std::nullopt, kDisplayPhrase);
    }
    // The watch may have gone during the wait, and what the listener refers to may have gone with
    // it.
    if (!reads->alive) co_return;
    if (!data) break;
    // If the listener itself calls for a refresh, `busy` is still set, so the request lands in
    // `again` and is served by the next turn.
    reads->onData(*data);
    if (!reads->again) break;
  }
  // Nothing suspends between the check of `again` and this line, so no request can slip in between
  // and be lost.
  reads->busy = false;
  reads->again = false;
}

}  // namespace

DisplayDataWatch::DisplayDataWatch(std::shared_ptr<SyncDatabase> db, QString organisationId, QString siteId,
                                   Listener onData)
    : _reads(std::make_shared<Reads>()) {
  // Copied rather than moved, because the parameter is used again for the watch below.
  _reads->db = db;
  _reads->organisationId = std::move(organisationId);
  _reads->siteId = std::move(siteId);
  _reads->onData = std::move(onData);

  // The selected row carries no data; the table list is what ties the query to changes. release()
  // gives up the unique pointer's ownership, and setParent hands it to this object, which deletes
  // the query with itself.
  WatchedQuery* changes = db->watch(QStringLiteral("SELECT 1 AS changed"), {}, kWatchedTables).release();
  changes->setParent(this);
  connect(changes, &WatchedQuery::rowsChanged, this, [this] { refresh(); });
  connect(changes, &WatchedQuery::failed, this,
          [](const QString& message) { reportError(message, std::nullopt, kDisplayPhrase); });

  auto* timer = new SeamTimer(this);
  timer->setInterval(kRereadEvery);
  connect(timer, &SeamTimer::timeout, this, [this] { refresh(); });
  timer->start();

  // Gives the listener its first data without waiting for a change. It comes last because the read
  // uses the fields of _reads filled above.
  refresh();
}

// A read in progress is not cancelled: it holds its own share of Reads, finishes its wait and then
// stops at the flag.
DisplayDataWatch::~DisplayDataWatch() { _reads->alive = false; }

void DisplayDataWatch::refresh() {
  // Requests during a round collapse into one: three changes while a read waits lead to a single
  // further read.
  if (_reads->busy) {
    _reads->again = true;
    return;
  }
  _reads->busy = true;
  (void)runReads(_reads);
}

// The caller owns the watch, and destroying it ends the calls to onData.
std::unique_ptr<DisplayDataWatch> watchDisplayData(std::shared_ptr<SyncDatabase> db, QString organisationId,
                                                   QString siteId, DisplayDataWatch::Listener onData) {
  return std::make_unique<DisplayDataWatch>(std::move(db), std::move(organisationId), std::move(siteId),
                                            std::move(onData));
}
