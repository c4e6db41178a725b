// The customer display's data read from the shop's tables in a real encrypted
// till database: the display settings with their defaults and limits, the
// shop's own pictures and videos and where each shows, the promotions running
// now with their deal figures, rows that cannot be read left out without
// losing the rest, and the watch that reads again on a change and every
// minute without overlapping reads.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <chrono>
#include <memory>

#include "core/db/client_schema.h"
#include "core/db/sync/sync_database.h"
#include "features/customer_display/data/display_data_reader.h"
#include "keelson/customer_display/display_message.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"

using namespace std::chrono_literals;

namespace {

// The ids that the fixture's rows, the direct reads and the watches share. A row meant for the
// shop must carry them; the slide written under site-2 is there to be left out.
const QString kOrg = QStringLiteral("org-1");
const QString kSite = QStringLiteral("site-1");

// Sunday 9 March 2025, 12:00 UTC.
const Instant kNow = Instant(std::chrono::sys_days(std::chrono::year(2025) / 3 / 9)) + std::chrono::hours(12);

// Takes the instant as an argument, so rows are dated relative to kNow and a boundary can be set
// to the exact second.
QString iso(Instant instant) { return isoNow(instant); }

// Every report made while it lives, as "phrase: error".
class Reports {
 public:
  // The listener captures this, so the object must stay at one address while it is registered. A
  // copy would register nothing, yet its destructor would still take a listener off the list;
  // hence the deleted copy operations.
  Reports() {
    errorListeners().push_back([this](const QString& where, const std::exception_ptr& error, const ErrorStack&) {
      lines << where + QStringLiteral(": ") + errorText(error);
    });
  }
  // Removes whichever listener was added last, so a Reports object must go before any listener
  // registered ahead of it, and after any registered later.
  ~Reports() { errorListeners().pop_back(); }
  Reports(const Reports&) = delete;
  Reports& operator=(const Reports&) = delete;
  // Keeps the part before the first ": ", so a test can compare where an error was reported
  // without depending on the error's own wording, even if that text contains a colon.
  [[nodiscard]] QStringList phrases() const {
    QStringList out;
    for (const QString& line : lines) out << line.section(QStringLiteral(": "), 0, 0);
    return out;
  }
  QStringList lines;
};

// An encrypted till database with the client schema in a temporary folder;
// rows are written straight to storage, as rows that arrive by sync are.
class ShopDb {
 public:
  // The initialiser of db already uses _folder, which works only because _folder is declared
  // first. Opening is a task, and awaitTask holds the constructor until the database is ready for
  // rows.
  ShopDb()
      : db(awaitTask(SyncDatabase::open(
            SyncOpenOptions{_folder.file(QStringLiteral("pos.db")),
                            QStringLiteral("x'2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe'"),
                            clientSchema(),
                            {}}))) {}
  // The destructor body runs before the members are torn down, so the close has finished before
  // the temporary folder goes.
  ~ShopDb() { awaitTask(db->close()); }
  ShopDb(const ShopDb&) = delete;
  ShopDb& operator=(const ShopDb&) = delete;

  // The table name is looked up in the client schema to find its storage table, so it must be a
  // name that schema holds. All fields go into one column as compact JSON. Writing an id again
  // replaces the row whole: fields left out the second time are gone, not kept.
  void keep(const QString& table, const QString& id, const QJsonObject& data) const {
    const QString sql = QStringLiteral("INSERT OR REPLACE INTO %1 (id, data) VALUES (?, ?)")
                            .arg(clientSchema().find(table)->storageTable());
    awaitTask(db->execute(sql, {id, QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact))}));
  }
  // Runs a statement as given and waits for it. The tests use it to drop a view, so that a read
  // fails at a known place, and to put one back.
  void exec(const QString& sql) const { awaitTask(db->execute(sql)); }

  [[nodiscard]] DisplayData read() const { return awaitTask(readDisplayData(*db, kOrg, kSite)); }

  // A promotion running since an hour ago, with no end.
  void runningPromotion(const QString& id, const QString& name, QJsonObject fields = {}) const {
    // A price_off promotion with a value of 99 that passes as running at kNow. A test names just
    // the fields that matter to it.
    QJsonObject row{
        {"organisation_id", kOrg}, {"name", name}, {"type", "price_off"}, {"value", 99}, {"starts_at", iso(kNow - 1h)}};
    // Given fields win over the defaults, and new keys are added. Passing a null QJsonValue for
    // "value" therefore writes a null over the 99 instead of leaving the default in place.
    for (auto it = fields.begin(); it != fields.end(); ++it) row[it.key()] = it.value();
    keep(QStringLiteral("promotions"), id, row);
  }
  // Each slide lasts 6 seconds, which differs from the 8 and 12 used for promotions, so a slide
  // that took its time from the wrong source would show. A null shown_on means both idle and sale.
  void slide(const QString& id, int sort, const QString& kind, const QJsonValue& url, const QJsonValue& shownOn,
             const QString& site = kSite) const {
    keep(
        QStringLiteral("display_slides"), id,
        {{"site_id", site}, {"sort", sort}, {"kind", kind}, {"seconds", 6}, {"media_url", url}, {"shown_on", shownOn}});
  }

 private:
  // Must stay declared before db: members are built in this order and destroyed in reverse, so the
  // folder exists before the database file is opened and outlives the handle to it.
  TempAppFolder _folder;

 public:
  // The tests also pass this on directly: by reference to the promotion readers, and as a shared
  // pointer to the watch.
  std::shared_ptr<SyncDatabase> db;
};

// Builds a result row without a database. Names and values are appended in step, so the nth value
// belongs to the nth column. A column not listed is absent from the row, which is a different case
// from one listed with a null value.
SqlRow rowOf(const QList<std::pair<QString, QVariant>>& cells) {
  QStringList columns;
  QVariantList values;
  for (const auto& [column, value] : cells) {
    columns << column;
    values << value;
  }
  return SqlRow(std::make_shared<const QStringList>(columns), values);
}

// Reduces a slide list to text in display order: a promotion appears by its headline, a picture or
// video of the shop by its URL. A slide with neither would appear as "?" and fail the comparison.
QStringList headlinesAndUrls(const QList<Slide>& slides) {
  QStringList out;
  for (const Slide& slide : slides) out << slide.headline.value_or(slide.mediaUrl.value_or(QStringLiteral("?")));
  return out;
}

}  // namespace

// The first two tests hand built rows straight to tillDisplaySettingsFromRow. The others store
// rows through ShopDb and read them back, and the last two do so through a running watch, where
// the fake clock decides when a minute has passed.
class TestDisplayDataReader : public QObject {
  Q_OBJECT

  std::unique_ptr<FakeClock> _clock;

 private slots:
  // Qt Test calls this before each test and each data row, so a test that moves the clock on does
  // not shift the next one, which starts at kNow again.
  void init() {
    resetShopTimeForTests();
    _clock = std::make_unique<FakeClock>(kNow);
  }
  // Takes the fake clock away first and then clears the shop time, so neither carries over into
  // the next test.
  void cleanup() {
    _clock.reset();
    resetShopTimeForTests();
  }

  // Qt Test runs settingsOfARow once for each row added here. The column names and types must
  // match its QFETCH calls.
  void settingsOfARow_data() {
    QTest::addColumn<SqlRow>("row");
    QTest::addColumn<QString>("banners");
    QTest::addColumn<qint64>("thankYouSeconds");
    QTest::addColumn<qint64>("idleSeconds");

    // A null cell: the column is in the row but holds nothing. It must give the same defaults as a
    // column that is absent, as display_idle_seconds is in the first case.
    const QVariant none;
    QTest::newRow("all empty") << rowOf({{"display_sale_position", none}, {"display_thank_you_seconds", none}})
                               << "right" << qint64(5) << qint64(8);
    // Banners are switched off by display_sale_promotions alone. Here that column is absent, which
    // counts as on, so the position "none" falls back to the default side.
    QTest::newRow("position none with banners on stands right")
        << rowOf({{"display_sale_position", "none"}}) << "right" << qint64(5) << qint64(8);
    // The switch is decided before the position: with 0 the result is "none" although "left" is a
    // valid side.
    QTest::newRow("banners off whatever the position")
        << rowOf({{"display_sale_position", "left"}, {"display_sale_promotions", qint64(0)}}) << "none" << qint64(5)
        << qint64(8);
    QTest::newRow("left") << rowOf({{"display_sale_position", "left"}, {"display_sale_promotions", qint64(1)}})
                          << "left" << qint64(5) << qint64(8);
    QTest::newRow("bottom") << rowOf({{"display_sale_position", "bottom"}}) << "bottom" << qint64(5) << qint64(8);
    QTest::newRow("a key in other letter case stands right")
        << rowOf({{"display_sale_position", "Left"}}) << "right" << qint64(5) << qint64(8);
    // Both values lie under the lower limit of 3 and are raised to it; they are not replaced by
    // the defaults of 5 and 8.
    QTest::newRow("seconds below the least")
        << rowOf({{"display_thank_you_seconds", qint64(1)}, {"display_idle_seconds", qint64(2)}}) << "right"
        << qint64(3) << qint64(3);
    // 45 and 31 both come down to the upper limit of 30, so even one second too many is cut.
    QTest::newRow("seconds above the most")
        << rowOf({{"display_thank_you_seconds", qint64(45)}, {"display_idle_seconds", qint64(31)}}) << "right"
        << qint64(30) << qint64(30);
    // Numbers are cut towards zero, not rounded: 12.9 gives 12. A number stored as text is
    // accepted and cut the same way, so "9.5" gives 9.
    QTest::newRow("fractions are cut") << rowOf({{"display_thank_you_seconds", 12.9}, {"display_idle_seconds", "9.5"}})
                                       << "right" << qint64(12) << qint64(9);
    // Text such as "soon" is not taken as 0, which the lower limit would turn into 3; it gives the
    // default of 5.
    QTest::newRow("seconds that are no number take the default")
        << rowOf({{"display_thank_you_seconds", "soon"}, {"display_idle_seconds", ""}}) << "right" << qint64(5)
        << qint64(8);
  }
  void settingsOfARow() {
    QFETCH(SqlRow, row);
    QFETCH(QString, banners);
    QFETCH(qint64, thankYouSeconds);
    QFETCH(qint64, idleSeconds);
    const TillDisplaySettings settings = tillDisplaySettingsFromRow(row);
    // Compared by key, so a failure prints the side as a word. The casts below give both arguments
    // of QCOMPARE the same type, which its template needs.
    QCOMPARE(key(settings.saleBanners), banners);
    QCOMPARE(qint64(settings.thankYouSeconds), thankYouSeconds);
    QCOMPARE(qint64(settings.idleSeconds), idleSeconds);
  }

  void switchesAndWordsOfARow() {
    // No settings row at all: every switch is on, the palette is light and there is no thank-you
    // text.
    const TillDisplaySettings defaults = tillDisplaySettingsFromRow(std::nullopt);
    QVERIFY(defaults.showSavings && defaults.thankYouQr && defaults.idlePromotions);
    QVERIFY(defaults.palette == PosPalette::light);
    QVERIFY(!defaults.thankYou);

    // A stored 0 turns each switch off, and the thank-you text loses the spaces around it.
    const TillDisplaySettings off = tillDisplaySettingsFromRow(rowOf({{"display_show_savings", qint64(0)},
                                                                      {"display_thank_you_qr", qint64(0)},
                                                                      {"display_idle_promotions", qint64(0)},
                                                                      {"display_theme", "dark"},
                                                                      {"display_thank_you", "  Ta!  "}}));
    QVERIFY(!off.showSavings && !off.thankYouQr && !off.idlePromotions);
    QVERIFY(off.palette == PosPalette::dark);
    QCOMPARE(off.thankYou, std::optional<QString>(QStringLiteral("Ta!")));

    // A switch holding 2 counts as on, not just 1. The theme must match in letter case, so "Dark"
    // stays light, and a text of spaces alone counts as no text.
    const TillDisplaySettings on = tillDisplaySettingsFromRow(
        rowOf({{"display_show_savings", qint64(2)}, {"display_theme", "Dark"}, {"display_thank_you", "   "}}));
    QVERIFY(on.showSavings);
    QVERIFY(on.palette == PosPalette::light);
    QVERIFY(!on.thankYou);
  }

  // With no rows in any table the read still succeeds and gives a complete set of defaults, so a
  // till can show something before its first sync.
  void aShopWithNothingSetGetsTheDefaults() {
    ShopDb shop;
    const DisplayData data = shop.read();
    QVERIFY(data.settings.saleBanners == BannerPosition::right);
    QVERIFY(data.settings.showSavings && data.settings.thankYouQr && data.settings.idlePromotions);
    QCOMPARE(data.settings.thankYouSeconds, std::int64_t(5));
    QCOMPARE(data.settings.idleSeconds, std::int64_t(8));
    QCOMPARE(data.colour, QColor(0xF4, 0xEF, 0xE6));
    QCOMPARE(data.businessName, QString());
    QVERIFY(data.idle.isEmpty() && data.sale.isEmpty());
  }

  void aReadGathersTheShopsSlides() {
    ShopDb shop;
    // The colour is stored with spaces around it and mixed letter case; it must still come out as
    // 1A, 2B, 3C.
    shop.keep("sites", kSite, {{"organisation_id", kOrg}, {"brand_colour", " #1a2B3c "}});
    shop.keep("organisations", kOrg, {{"name", "Corner Shop"}});
    // 12 lies within the limits and is kept, while 45 is over the upper limit and comes back as
    // 30.
    shop.keep("site_settings", "set-1",
              {{"site_id", kSite},
               {"display_idle_seconds", 12},
               {"display_sale_position", "left"},
               {"display_thank_you_seconds", 45},
               {"display_theme", "dark"}});
    shop.slide("s-both", 1, "image", "https://m.example/both.png", QJsonValue());
    // Marked for the sale, yet expected among the idle slides and absent from the sale ones:
    // shown_on does not decide where a video goes.
    shop.slide("s-video", 2, "video", "https://m.example/clip.mp4", "sale");
    shop.slide("s-sale", 3, "image", "https://m.example/sale.png", "sale");
    shop.slide("s-idle", 4, "image", "https://m.example/idle.png", "idle");
    // This slide and the next two must appear in neither list: one has a kind that is neither
    // image nor video, one has no URL, and one belongs to another site.
    shop.slide("s-text", 5, "text", "https://m.example/text.png", QJsonValue());
    shop.slide("s-nourl", 6, "image", QJsonValue(), QJsonValue());
    shop.slide("s-other", 7, "image", "https://m.example/other-shop.png", QJsonValue(), QStringLiteral("site-2"));

    // The running period includes its start and excludes its end. With the clock at 12:00:00, a
    // start at 12:00:00 is running and an end at 12:00:00 is over, while an end at 12:00:01 still
    // runs and a start at 12:00:01 does not yet.
    shop.runningPromotion("p-now", "Starts now", {{"starts_at", iso(kNow)}});
    shop.runningPromotion("p-early", "Started earlier", {{"starts_at", iso(kNow - 24h)}, {"ends_at", iso(kNow + 1s)}});
    shop.runningPromotion("p-ended", "Ends now", {{"ends_at", iso(kNow)}});
    shop.runningPromotion("p-future", "Starts later", {{"starts_at", iso(kNow + 1s)}});
    // Paused and deleted promotions are left out even though their start has passed and they have
    // no end.
    shop.runningPromotion("p-paused", "Paused", {{"paused_at", iso(kNow - 1s)}});
    shop.runningPromotion("p-deleted", "Deleted", {{"deleted_at", iso(kNow - 1s)}});
    // Priced only through its groups: no slide of its own.
    shop.runningPromotion("p-groups", "Group prices", {{"value", QJsonValue()}});
    shop.keep("promotion_groups", "g-1", {{"promotion_id", "p-groups"}, {"group_code", "vip"}, {"value", 50}});

    const DisplayData data = shop.read();
    QCOMPARE(data.colour, QColor(0x1A, 0x2B, 0x3C));
    QCOMPARE(data.businessName, QStringLiteral("Corner Shop"));
    QVERIFY(data.settings.saleBanners == BannerPosition::left);
    QCOMPARE(data.settings.thankYouSeconds, std::int64_t(30));
    QVERIFY(data.settings.palette == PosPalette::dark);

    // Videos only while idle; pictures by their "shown_on".
    QCOMPARE(headlinesAndUrls(data.idle), (QStringList{"Started earlier", "Starts now", "https://m.example/both.png",
                                                       "https://m.example/clip.mp4", "https://m.example/idle.png"}));
    // Promotions come first and the shop's own pictures follow in their sort order. The video and
    // the idle picture are missing here, and the sale picture is missing from the idle list.
    QCOMPARE(headlinesAndUrls(data.sale), (QStringList{"Started earlier", "Starts now", "https://m.example/both.png",
                                                       "https://m.example/sale.png"}));
    // The idle setting of 12 seconds applies to promotions between sales only; the same promotion
    // as a sale banner keeps 8.
    QCOMPARE(data.idle.front().seconds, std::int64_t(12));
    QCOMPARE(data.sale.front().seconds, std::int64_t(8));
    // Index 3 is the video, after two promotions and the picture shown in both places. It keeps
    // the 6 seconds of its own row, not the 12 of the settings.
    const Slide& own = data.idle.at(3);
    QVERIFY(own.kind == SlideKind::video);
    QCOMPARE(own.seconds, std::int64_t(6));
    QVERIFY(own.own);
    QVERIFY(data.idle.front().kind == SlideKind::promotion);
    QCOMPARE(data.idle.front().promotionId, std::optional<QString>(QStringLiteral("p-early")));
    QVERIFY(data.idleAnimation == BannerAnimation::fade);
    QVERIFY(data.saleAnimation == BannerAnimation::fade);
  }

  // The two switches reach differently far. Without idle promotions the shop's own picture still
  // shows between sales; without sale promotions the banner list is empty altogether, so even that
  // picture, which is meant for both places, is left out.
  void switchedOffPromotionsAndBanners() {
    ShopDb shop;
    shop.keep("site_settings", "set-1",
              {{"site_id", kSite},
               {"display_idle_promotions", 0},
               {"display_sale_promotions", 0},
               {"display_sale_position", "left"}});
    shop.slide("s-both", 1, "image", "https://m.example/both.png", QJsonValue());
    shop.runningPromotion("p-1", "Running");
    const DisplayData data = shop.read();
    QCOMPARE(headlinesAndUrls(data.idle), QStringList{"https://m.example/both.png"});
    QVERIFY(data.sale.isEmpty());
  }

  void aPromotionSlideCarriesItsDeal() {
    ShopDb shop;
    // The name on the slide is put together from the brand, the product and its size: "Sunny",
    // "Oat Bars" and "6 x 30g".
    shop.keep("brands", "b-1", {{"name", "Sunny"}});
    shop.keep("products", "pr-1",
              {{"name", "Oat Bars"},
               {"brand_id", "b-1"},
               {"size", "6 x 30g"},
               {"price_pence", 250},
               {"image_url", "https://m.example/oats.png"}});
    // This site sells the product at 200, below the catalogue's 250. The two differ so that the
    // old price on the slide shows which one was used: 600 and not 750.
    shop.keep("site_products", "sp-1", {{"site_id", kSite}, {"product_id", "pr-1"}, {"price_pence", 200}});
    // For a multibuy, value is the price in pence of the whole bundle: 500 with a buy_qty of 3
    // gives the title "3 for £5".
    shop.runningPromotion("p-multi", "Oat deal",
                          {{"type", "multibuy"},
                           {"value", 500},
                           {"buy_qty", 3},
                           {"display_background", "plum"},
                           {"ends_at", "2025-03-14T18:00:00Z"}});
    shop.keep("promotion_items", "i-1", {{"promotion_id", "p-multi"}, {"product_id", "pr-1"}});
    // Has no items, so there is no product to take figures from, yet it must still get template
    // data as well as keep its template.
    shop.runningPromotion("p-chosen", "Shop's look", {{"display_template", "was_now"}});

    // Calls the promotion reader directly, so the 10 passed here, and no display setting, becomes
    // each slide's seconds.
    const QList<Slide> slides = awaitTask(runningPromotions(*shop.db, 10));
    QCOMPARE(slides.size(), 2);
    const Slide& multi = slides.at(0);
    QCOMPARE(multi.seconds, std::int64_t(10));
    // The headline stays the promotion's own name; the wording worked out from the deal goes into
    // the template's title.
    QCOMPARE(multi.headline, std::optional<QString>(QStringLiteral("Oat deal")));
    QVERIFY(multi.background == std::optional<SlideBackground>(SlideBackground::plum));
    QVERIFY(multi.displayTemplate == std::optional<DisplayTemplate>(DisplayTemplate::bigDeal));
    QVERIFY(multi.templateData);
    QCOMPARE(multi.templateData->title, QStringLiteral("3 for £5"));
    QCOMPARE(multi.templateData->name, QStringLiteral("Sunny Oat Bars 6 x 30g"));
    // The shop's own price, not the catalogue's: 3 × 200 = 600.
    QCOMPARE(multi.templateData->wasPence, std::optional<std::int64_t>(600));
    // The end is five days after kNow's Sunday, which makes it a Friday. The text gives the day
    // and leaves out the hour.
    QCOMPARE(multi.templateData->ends, std::optional<QString>(QStringLiteral("Ends Friday 14 March")));
    // A template the shop chose stays.
    QVERIFY(slides.at(1).displayTemplate == std::optional<DisplayTemplate>(DisplayTemplate::wasNow));
    QVERIFY(slides.at(1).templateData);
  }

  void promotionFactsFromTheRows() {
    ShopDb shop;
    // The display name wins over the plain name and is trimmed, so this item must come out as
    // "Fresh Pasta".
    shop.keep("products", "pr-main", {{"name", "Pasta"}, {"display_name", "  Fresh Pasta  "}, {"price_pence", 300}});
    shop.keep("products", "pr-drink", {{"name", "Cola"}, {"size", "330ml"}, {"image_url", "https://m.example/c.png"}});
    shop.keep("products", "pr-side", {{"name", "Salad"}, {"price_pence", 150}});
    // The kind comes from type and mix_kind together, and a value of 0 makes the promotion free.
    // No free quantity is stored, so that fact must read 0.
    shop.runningPromotion("p-bg", "Buy get",
                          {{"type", "mix_and_match"}, {"mix_kind", "buy_get"}, {"value", 0}, {"buy_qty", 2}});
    shop.keep("promotion_items", "i-a", {{"promotion_id", "p-bg"}, {"product_id", "pr-main"}, {"group_name", "Mains"}});
    // Joins the group that the first item opened. Its own group name must not replace "Mains", and
    // its quantity of 2 is kept, where the first item, having none, gets 1.
    shop.keep(
        "promotion_items", "i-b",
        {{"promotion_id", "p-bg"}, {"product_id", "pr-side"}, {"group_no", 1}, {"group_name", "ignored"}, {"qty", 2}});
    shop.keep("promotion_items", "i-c",
              {{"promotion_id", "p-bg"}, {"product_id", "pr-drink"}, {"group_no", 2}, {"group_name", "Drinks"}});
    // The value kept for the group code "member" becomes the member price of 120.
    shop.keep("promotion_groups", "g-m", {{"promotion_id", "p-bg"}, {"group_code", "member"}, {"value", 120}});

    const std::optional<PromotionFacts> facts = awaitTask(promotionFactsOf(*shop.db, QStringLiteral("p-bg")));
    QVERIFY(facts);
    QVERIFY(facts->kind == PromoKind::buyGet);
    QVERIFY(facts->free);
    QCOMPARE(facts->buyQty, 2);
    QCOMPARE(facts->freeQty, 0);
    QCOMPARE(facts->memberPence, std::optional<std::int64_t>(120));
    QVERIFY(!facts->endsAt);
    QCOMPARE(facts->groups.size(), 2);
    // An item without a group number belongs to group 1, whose name is its first row's.
    QCOMPARE(facts->groups.at(0).groupName, QStringLiteral("Mains"));
    QCOMPARE(facts->groups.at(0).items.size(), 2);
    QCOMPARE(facts->groups.at(0).items.at(0).name, QStringLiteral("Fresh Pasta"));
    QCOMPARE(facts->groups.at(0).items.at(0).qty, 1);
    QCOMPARE(facts->groups.at(0).items.at(1).qty, 2);
    // With no display name, the name is joined from name and size. The missing price stays empty
    // and does not turn into 0, which would read as a free item.
    const PromoItem& drink = facts->groups.at(1).items.at(0);
    QCOMPARE(drink.name, QStringLiteral("Cola 330ml"));
    QVERIFY(!drink.price);
    QCOMPARE(drink.imageUrl, std::optional<QString>(QStringLiteral("https://m.example/c.png")));

    // An id that matches no promotion gives an empty optional, not an error.
    QVERIFY(!awaitTask(promotionFactsOf(*shop.db, QStringLiteral("no-such-promotion"))));
  }

  void aBadRowIsLeftOutAndTheRestKept() {
    ShopDb shop;
    shop.runningPromotion("p-good", "Good");
    // The database reads this start as a day number; the slide cannot.
    shop.runningPromotion("p-bad", "Bad start", {{"starts_at", "2460000"}});
    shop.slide("s-1", 1, "image", "https://m.example/a.png", QJsonValue());
    // Starts listening after the rows are written, so what it holds comes from the read below.
    Reports reports;
    const DisplayData data = shop.read();
    QCOMPARE(headlinesAndUrls(data.idle), (QStringList{"Good", "https://m.example/a.png"}));
    QCOMPARE(headlinesAndUrls(data.sale), (QStringList{"Good", "https://m.example/a.png"}));
    // One bad row gives two reports, in step with the two lists it is missing from.
    QCOMPARE(reports.phrases(), (QStringList{"customer display", "customer display"}));
  }

  // The slide itself needs only the promotion's row; the deal figures need more tables. When those
  // cannot be read, the slide is kept without its figures and the error is reported under a phrase
  // of its own.
  void aPromotionWhoseFactsFailKeepsItsPlainSlide() {
    ShopDb shop;
    shop.runningPromotion("p-1", "Plain", {{"display_background", "green"}, {"display_template", "message"}});
    // The promotion rows can still be read without this view, but the lookup of the deal's
    // products, which needs brands, fails.
    shop.exec(QStringLiteral("DROP VIEW brands"));
    Reports reports;
    const QList<Slide> slides = awaitTask(runningPromotions(*shop.db));
    QCOMPARE(slides.size(), 1);
    QCOMPARE(slides.front().headline, std::optional<QString>(QStringLiteral("Plain")));
    QVERIFY(slides.front().background == std::optional<SlideBackground>(SlideBackground::green));
    // Background and template were chosen in the promotion's row, so they survive; only the
    // template data is lost.
    QVERIFY(slides.front().displayTemplate == std::optional<DisplayTemplate>(DisplayTemplate::message));
    QVERIFY(!slides.front().templateData);
    QCOMPARE(reports.phrases(), QStringList{"customer display promotion"});
  }

  void theWatchReadsAgainOnChangesAndEveryMinute() {
    ShopDb shop;
    // Declared before the watch, whose callback holds a reference to it, so the list outlives the
    // watch.
    QList<DisplayData> reads;
    auto watch = watchDisplayData(shop.db, kOrg, kSite, [&reads](const DisplayData& data) { reads << data; });
    // The first read and the table watch's first answer fold into two reads;
    // further requests during them add nothing.
    watch->refresh();
    watch->refresh();
    QTRY_COMPARE(reads.size(), 2);
    (void)shop.read();
    // A full read has been waited for in between, giving a surplus read time to show up before the
    // count is checked again.
    QCOMPARE(reads.size(), 2);

    // The clock has not moved, so this third read can come only from the change to the table.
    shop.keep("organisations", kOrg, {{"name", "Renamed"}});
    QTRY_COMPARE(reads.size(), 3);
    QCOMPARE(reads.back().businessName, QStringLiteral("Renamed"));

    // Fake time has stood still since the watch began: 59 seconds fall just short of the minute,
    // and the one second added below completes it and brings the fourth read.
    _clock->advance(59s);
    (void)shop.read();
    QCOMPARE(reads.size(), 3);
    _clock->advance(1s);
    QTRY_COMPARE(reads.size(), 4);

    // A change to a table it does not read starts no read.
    shop.keep("departments", "d-1", {{"name", "Bakery"}});
    (void)shop.read();
    QCOMPARE(reads.size(), 4);

    // Destroying the watch ends both triggers: neither the change to a table it used to read nor a
    // further 61 seconds may add to the four reads.
    watch.reset();
    shop.keep("organisations", kOrg, {{"name", "After"}});
    _clock->advance(61s);
    (void)shop.read();
    QCOMPARE(reads.size(), 4);

    // A watch destroyed while its first read runs hands nothing on.
    auto brief = watchDisplayData(shop.db, kOrg, kSite, [&reads](const DisplayData& data) { reads << data; });
    // Destroyed straight after it was made, before control returns to the event loop here. Its
    // callback shares the list of reads, so a late result would raise the count to five.
    brief.reset();
    (void)shop.read();
    (void)shop.read();
    QCOMPARE(reads.size(), 4);
  }

  void aFailedReadIsReportedAndTheNextRequestReadsAgain() {
    ShopDb shop;
    QList<DisplayData> reads;
    Reports reports;
    // Dropped before the watch exists, so its very first read already fails.
    shop.exec(QStringLiteral("DROP VIEW organisations"));
    auto watch = watchDisplayData(shop.db, kOrg, kSite, [&reads](const DisplayData& data) { reads << data; });
    // Asks for at least one report, not an exact number, since the first read and the table
    // watch's first answer can each lead to a failing round.
    QTRY_VERIFY(reports.phrases().count(QStringLiteral("customer display")) >= 1);
    QVERIFY(reads.isEmpty());
    // The new view gives one fixed row whose id equals kOrg, so the next read that runs finds the
    // name "Back".
    shop.exec(QStringLiteral("CREATE VIEW organisations AS SELECT 'org-1' AS id, 'Back' AS name"));
    // A tick that comes while the failing round still runs is dropped with
    // it; the timer goes on, so a later tick reads.
    for (int tick = 0; tick < 3 && reads.isEmpty(); ++tick) {
      // Each pass moves fake time on by a full minute and then waits up to two real seconds for a
      // result. The loop stops at the first read, so three passes wait at most about six seconds.
      _clock->advance(60s);
      (void)QTest::qWaitFor([&reads] { return !reads.isEmpty(); }, 2000);
    }
    // Must come before the next line, because back() may not be called on an empty list.
    QVERIFY(!reads.isEmpty());
    QCOMPARE(reads.back().businessName, QStringLiteral("Back"));
  }
};

// Runs the tests under a QCoreApplication: there is an event loop for tasks and timers, but
// nothing tested here may need a window.
QTEST_GUILESS_MAIN(TestDisplayDataReader)
#include "tst_display_data_reader.moc"
