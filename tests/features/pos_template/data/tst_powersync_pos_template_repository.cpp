// The layout in force, read live from a real till database: the shop's choice
// over the business's over the built-in fallback, built-in ids, deleted and
// missing rows, unreadable documents (reported, never fatal) and changes
// reaching an open watch. Rows are written into the stored copies, as sync does.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>
#include <optional>

#include "core/db/till_db_fixture.h"
#include "features/pos_template/data/powersync_pos_template_repository.h"

namespace {

// A stored document in the one look that is offered, so that it is shown as
// read; its page name tells one document from another.
QString document(const char* pageName) {
  // The page name is put into the JSON unescaped, so it must hold no quote or backslash.
  // document("Shop") gives one page named Shop whose one key sells p1.
  return QStringLiteral(
             R"({"version":4,"look":"orvik","name":"Doc","sale":{"grid":{"quickKeys":[{"name":"%1","keys":[{"productId":"p1"}]}]}}})")
      .arg(QString::fromLatin1(pageName));
}

// Till and business stay t1 and o1, the ids the rows below are written under. Only the shop
// varies: s1 gets a row from shop(), while s2 has none and so can bring no choice of its own.
TillIdentity tillOfShop(const QString& siteId) {
  TillIdentity identity;
  identity.tillId = QStringLiteral("t1");
  identity.organisationId = QStringLiteral("o1");
  identity.site.id = siteId;
  identity.site.name = QStringLiteral("Corner Shop");
  return identity;
}

// Keeps every delivery in order, so a test can check both the latest layout and how many arrived.
struct Heard {
  QList<PosTemplate> templates;

  // The callback holds this, so a Heard must outlive its watch. The tests declare it before the
  // watch, which is then destroyed first.
  PosTemplateListener listener() {
    return [this](const PosTemplate& layout) { templates << layout; };
  }
  // Empty until the first delivery, so QTRY_COMPARE can poll it while the database is still
  // answering.
  [[nodiscard]] QString lastId() const { return templates.isEmpty() ? QString() : templates.last().id; }
  [[nodiscard]] QString lastPage() const {
    if (templates.isEmpty() || templates.last().quickKeyPages.isEmpty()) return {};
    return templates.last().quickKeyPages.first().name;
  }
};

// A till database with the repository under test on top. The helpers write whole rows under fixed
// ids, so calling one again changes what an earlier call stored.
class LayoutDb : public TillDbFixture {
 public:
  // The callback reads identity each time it is called, not when the repository is built, so a
  // test can swap or clear the identity before it opens a watch.
  LayoutDb() : repository(db, [this] { return identity; }) {}

  // No value leaves pos_template_id out of the row, while an empty string is written as an empty
  // choice. The table of choices below tests both.
  void organisation(const std::optional<QString>& chosen) const {
    QJsonObject row{{"name", "Corner Group"}};
    if (chosen) row.insert("pos_template_id", *chosen);
    keep(QStringLiteral("organisations"), QStringLiteral("o1"), row);
  }
  void shop(const std::optional<QString>& chosen) const {
    QJsonObject row{{"organisation_id", "o1"}, {"name", "Corner Shop"}};
    if (chosen) row.insert("pos_template_id", *chosen);
    keep(QStringLiteral("sites"), QStringLiteral("s1"), row);
  }
  // The config is the document as text, even when that text is not valid JSON, or a null value for
  // a row that has none. A deleted row keeps its document and differs only in deleted_at.
  void stored(const QString& id, const QJsonValue& config, const char* name = "Stored", bool deleted = false) const {
    QJsonObject row{{"organisation_id", "o1"}, {"name", name}, {"config", config}};
    if (deleted) row.insert("deleted_at", "2025-01-01T00:00:00Z");
    keep(QStringLiteral("pos_templates"), id, row);
  }

  std::optional<TillIdentity> identity = tillOfShop(QStringLiteral("s1"));
  // Declared after identity, so it is destroyed first and its callback cannot outlive what it
  // reads.
  PowerSyncPosTemplateRepository repository;
};

using Chosen = std::optional<QString>;

}  // namespace

class TestPowerSyncPosTemplateRepository : public QObject {
  Q_OBJECT
 private slots:
  // The shop has a choice and the chosen document is stored, but no organisations row exists. That
  // alone is enough to give the built-in layout.
  void aDatabaseWithoutABusinessGivesTheFallback() {
    LayoutDb till;
    till.shop(QStringLiteral("t-shop"));
    till.stored(QStringLiteral("t-shop"), document("Shop"));
    Heard heard;
    auto watch = till.repository.watchTemplate(heard.listener());
    QTRY_COMPARE(heard.templates.size(), 1);
    QCOMPARE(heard.lastId(), QStringLiteral("orvik"));
    QCOMPARE(heard.templates.last().name, QStringLiteral("Vantrel Classic"));
  }

  void theShopsChoiceWinsOverTheBusinesss_data() {
    QTest::addColumn<Chosen>("shopChoice");
    QTest::addColumn<Chosen>("businessChoice");
    QTest::addColumn<bool>("withIdentity");
    QTest::addColumn<QString>("layoutId");
    // How many read errors the case must report: one for each choice that was tried and could not
    // be parsed.
    QTest::addColumn<int>("reports");
    const Chosen none;
    const Chosen shopDoc("t-shop");
    const Chosen businessDoc("t-org");
    QTest::newRow("shop's document") << shopDoc << businessDoc << true << "t-shop" << 0;
    QTest::newRow("business's document") << none << businessDoc << true << "t-org" << 0;
    QTest::newRow("neither") << none << none << true << "orvik" << 0;
    // An empty id counts as no choice, so the business's is taken and nothing is reported.
    QTest::newRow("shop's empty choice") << Chosen("") << businessDoc << true << "t-org" << 0;
    // Only the classic look is offered, so another built-in layout gives the fallback.
    QTest::newRow("built-in bakery") << Chosen("bakery") << businessDoc << true << "orvik" << 0;
    QTest::newRow("retired butcher") << Chosen("butcher") << businessDoc << true << "orvik" << 0;
    QTest::newRow("standard-look document") << Chosen("t-standard") << businessDoc << true << "orvik" << 0;
    // This row and the two after it are choices that lead to no document. Each passes on to the
    // business's choice without a report.
    QTest::newRow("deleted row") << Chosen("t-deleted") << businessDoc << true << "t-org" << 0;
    QTest::newRow("missing row") << Chosen("t-missing") << businessDoc << true << "t-org" << 0;
    QTest::newRow("row without document") << Chosen("t-empty") << businessDoc << true << "t-org" << 0;
    QTest::newRow("shop's broken JSON") << Chosen("t-broken") << businessDoc << true << "t-org" << 1;
    QTest::newRow("business's broken JSON") << none << Chosen("t-broken") << true << "orvik" << 1;
    // Both choices name the same row. It is tried once for the shop and once for the business,
    // which makes two reports before the fallback is given.
    QTest::newRow("both broken") << Chosen("t-broken") << Chosen("t-broken") << true << "orvik" << 2;
    // A document that is no object reads as the fallback, and that is a choice.
    QTest::newRow("shop's list document") << Chosen("t-list") << businessDoc << true << "orvik" << 0;
    // Without an identity the shop is unknown, so its choice is passed over even though its row is
    // there. The business's choice still counts.
    QTest::newRow("no identity") << shopDoc << businessDoc << false << "t-org" << 0;
    QTest::newRow("no identity, no choice") << shopDoc << none << false << "orvik" << 0;
  }
  void theShopsChoiceWinsOverTheBusinesss() {
    QFETCH(Chosen, shopChoice);
    QFETCH(Chosen, businessChoice);
    QFETCH(bool, withIdentity);
    QFETCH(QString, layoutId);
    QFETCH(int, reports);
    LayoutDb till;
    // Every row is written before the watch opens, so the first delivery already rests on the full
    // data. The stored layouts are the same in each case and only the two choices differ.
    till.organisation(businessChoice);
    till.shop(shopChoice);
    till.stored(QStringLiteral("t-shop"), document("Shop"));
    till.stored(QStringLiteral("t-org"), document("Business"));
    till.stored(QStringLiteral("t-standard"), QStringLiteral(R"({"version":4,"name":"Plain"})"));
    till.stored(QStringLiteral("t-deleted"), document("Deleted"), "Deleted", true);
    till.stored(QStringLiteral("t-empty"), QJsonValue());
    // The comma after 4 is left out on purpose, which makes the text unparsable.
    till.stored(QStringLiteral("t-broken"), QStringLiteral(R"({"version": 4 "items": []})"));
    till.stored(QStringLiteral("t-list"), QStringLiteral("[1, 2]"));
    if (!withIdentity) till.identity.reset();

    // Set up before the watch opens, so that errors from its first read are collected too.
    ReportedErrors errors;
    Heard heard;
    auto watch = till.repository.watchTemplate(heard.listener());
    QTRY_COMPARE(heard.templates.size(), 1);
    QCOMPARE(heard.lastId(), layoutId);
    // This constructor repeats the text as often as reports says: 2 gives two equal entries, and 0
    // gives an empty list, so an unexpected report fails the case as well.
    QCOMPARE(errors.wheres, QStringList(reports, QStringLiteral("read the till layout")));
  }

  void aStoredDocumentTakesItsRowsName() {
    LayoutDb till;
    till.organisation(QStringLiteral("t-org"));
    // The document calls itself Doc, so the name compared below can only have come from the row.
    till.stored(QStringLiteral("t-org"), document("Business"), "Counter layout");
    Heard heard;
    auto watch = till.repository.watchTemplate(heard.listener());
    QTRY_COMPARE(heard.templates.size(), 1);
    QCOMPARE(heard.templates.last().name, QStringLiteral("Counter layout"));
    QCOMPARE(heard.lastPage(), QStringLiteral("Business"));
  }

  void changesReachTheOpenWatchUntilItEnds() {
    LayoutDb till;
    till.organisation(QStringLiteral("t-org"));
    till.shop(std::nullopt);
    till.stored(QStringLiteral("t-org"), document("Business"));
    till.stored(QStringLiteral("t-shop"), document("Shop"));
    Heard heard;
    auto watch = till.repository.watchTemplate(heard.listener());
    QTRY_COMPARE(heard.lastId(), QStringLiteral("t-org"));

    till.shop(QStringLiteral("t-shop"));
    QTRY_COMPARE(heard.lastId(), QStringLiteral("t-shop"));

    // The id stays t-shop, so the new page name is the sign that the rewritten document has
    // arrived.
    till.stored(QStringLiteral("t-shop"), document("Shop again"));
    QTRY_COMPARE(heard.lastPage(), QStringLiteral("Shop again"));

    // The chosen row goes: the business's choice takes over.
    till.stored(QStringLiteral("t-shop"), document("Shop again"), "Stored", true);
    QTRY_COMPARE(heard.lastId(), QStringLiteral("t-org"));

    watch.reset();
    const qsizetype heardSoFar = heard.templates.size();
    // If the watch were still open, this choice would bring one more delivery, the fallback.
    till.shop(QStringLiteral("bakery"));
    // A read on the database runs after any watched query it would have woken.
    (void)till.rows(QStringLiteral("SELECT 1"));
    QCoreApplication::processEvents();
    QCOMPARE(heard.templates.size(), heardSoFar);
  }

  void eachWatchReadsTheIdentityWhenOpened() {
    LayoutDb till;
    till.organisation(QStringLiteral("t-org"));
    till.shop(QStringLiteral("t-shop"));
    till.stored(QStringLiteral("t-org"), document("Business"));
    till.stored(QStringLiteral("t-shop"), document("Shop"));
    Heard first;
    auto firstWatch = till.repository.watchTemplate(first.listener());
    QTRY_COMPARE(first.lastId(), QStringLiteral("t-shop"));

    // No sites row exists for s2, so a watch opened now falls to the business's layout. The first
    // watch has already answered for s1.
    till.identity = tillOfShop(QStringLiteral("s2"));
    Heard second;
    auto secondWatch = till.repository.watchTemplate(second.listener());
    QTRY_COMPARE(second.lastId(), QStringLiteral("t-org"));
    // The open watch keeps the shop it was opened for.
    till.stored(QStringLiteral("t-shop"), document("Shop again"));
    QTRY_COMPARE(first.lastPage(), QStringLiteral("Shop again"));
    QCOMPARE(first.lastId(), QStringLiteral("t-shop"));
  }
};

QTEST_GUILESS_MAIN(TestPowerSyncPosTemplateRepository)
#include "tst_powersync_pos_template_repository.moc"
