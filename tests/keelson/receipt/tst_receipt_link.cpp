// Receipt links: base + "/r/" + token, only from an https base; the base the
// heartbeat hands out is kept across a restart, and a base that is not https
// never makes a link nor reaches the store.
#include <QTest>

#include <stdexcept>

#include "features/sale/data/receipt_link.h"
#include "keelson/errors.h"
#include "keelson/receipt/receipt_link_url.h"
#include "keelson/storage/device_local_store.h"
#include "keelson/storage/memory_local_store.h"
#include "keelson/storage/memory_secret_store.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"

using Json = nlohmann::ordered_json;
using OptText = std::optional<QString>;

namespace {

// Wraps a value as the heartbeat answer that ReceiptLink::update takes. Json(nullptr) leaves the
// key present with a null value, which clears the base, while an answer without the key leaves it
// alone.
Json answerWithBase(const Json& value) {
  Json answer = Json::object();
  answer["receiptBaseUrl"] = value;
  return answer;
}

// Reads the saved document past ReceiptLink, as compact JSON text. "none" stands for no document
// at all, so it cannot be mistaken for a cleared base, which reads {"base":null}.
QString stored(LocalStore& store) {
  const auto document = awaitTask(store.readJson(QStringLiteral("receipt_link")));
  return document ? QString::fromStdString(document->dump()) : QStringLiteral("none");
}

// A store whose every document operation fails, as a full or locked disk would.
class BrokenStore final : public LocalStore {
 public:
  // The co_return is never reached, but it makes the body a coroutine. The exception is then kept
  // in the task and thrown where it is awaited; without it the throw would leave the call itself.
  QCoro::Task<std::optional<LocalDocument>> readJson(QString) override {
    throw std::runtime_error("disk unreadable");
    co_return std::nullopt;
  }
  QCoro::Task<> writeJson(QString, LocalDocument) override {
    throw std::runtime_error("disk full");
    co_return;
  }
  QCoro::Task<> deleteJson(QString) override { co_return; }
  QCoro::Task<std::optional<QString>> readSecret(QString) override { co_return std::nullopt; }
  QCoro::Task<> writeSecret(QString, QString) override { co_return; }
  QCoro::Task<> deleteSecret(QString) override { co_return; }
};

// The document's text for a kept base.
QString keptBase(const Json& base) {
  Json document = Json::object();
  document["base"] = base;
  return QString::fromStdString(document.dump());
}

// Looks only at the newest error, so call it straight after the step that should have reported.
bool reportedLately(const QString& phrase) {
  const QStringList errors = recentErrors();
  return !errors.isEmpty() && errors.last().contains(phrase);
}

}  // namespace

// Registers the type with Qt's meta-type system, which the test table's columns go through. The
// macro has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestReceiptLink : public QObject {
  Q_OBJECT

 private slots:
  // Each row runs the function of the same name without "_data". An empty OptText in the last
  // column means that no link may be made.
  void linkFromBaseAndToken_data() {
    QTest::addColumn<OptText>("base");
    QTest::addColumn<OptText>("token");
    QTest::addColumn<OptText>("link");
    const OptText token = QStringLiteral("AZV6dW57Ab-_xyz");
    QTest::newRow("plain") << OptText("https://r.example.co.uk") << token
                           << OptText("https://r.example.co.uk/r/AZV6dW57Ab-_xyz");
    QTest::newRow("with a path") << OptText("https://shop.example/receipts") << token
                                 << OptText("https://shop.example/receipts/r/AZV6dW57Ab-_xyz");
    // The base is not tidied beyond trimming, so its own slash and the one in "/r/" both stay.
    QTest::newRow("trailing slash kept") << OptText("https://r.example/") << token
                                         << OptText("https://r.example//r/AZV6dW57Ab-_xyz");
    QTest::newRow("white space trimmed") << OptText("  https://r.example \n") << token
                                         << OptText("https://r.example/r/AZV6dW57Ab-_xyz");
    // The scheme is matched without regard to case, yet the link keeps the spelling it was given.
    QTest::newRow("scheme in capitals") << OptText("HTTPS://r.example") << token
                                        << OptText("HTTPS://r.example/r/AZV6dW57Ab-_xyz");
    QTest::newRow("no token") << OptText("https://r.example") << OptText() << OptText();
    // An empty token counts as a missing one; otherwise the link would end in a bare "/r/".
    QTest::newRow("empty token") << OptText("https://r.example") << OptText("") << OptText();
    QTest::newRow("no base") << OptText() << token << OptText();
    QTest::newRow("blank base") << OptText("   ") << token << OptText();
    QTest::newRow("http") << OptText("http://r.example") << token << OptText();
    QTest::newRow("no scheme") << OptText("r.example") << token << OptText();
    QTest::newRow("other scheme") << OptText("ftp://r.example") << token << OptText();
    QTest::newRow("javascript") << OptText("javascript:alert(1)") << token << OptText();
    QTest::newRow("https without host") << OptText("https:///r") << token << OptText();
    QTest::newRow("https inside") << OptText("http://https.example") << token << OptText();
  }

  void linkFromBaseAndToken() {
    QFETCH(OptText, base);
    QFETCH(OptText, token);
    QFETCH(OptText, link);
    // Every row goes through both routes, the free function and a ReceiptLink fed by an answer, so
    // the two cannot drift apart.
    QCOMPARE(receiptLinkUrl(base, token), link);
    ReceiptLink receiptLink;
    awaitTask(receiptLink.update(answerWithBase(base ? Json(base->toStdString()) : Json(nullptr))));
    QCOMPARE(receiptLink.urlFor(token), link);
  }

  void baseIsKeptAcrossARestart() {
    // Declared first so that it outlives both stores; the second one has to find what the first
    // one wrote here.
    TempAppFolder folder;
    {
      auto store = awaitTask(DeviceLocalStore::open(std::make_unique<MemorySecretStore>()));
      ReceiptLink link(store.get());
      awaitTask(link.load());
      QCOMPARE(link.urlFor(QStringLiteral("T")), OptText());
      awaitTask(link.update(answerWithBase(" https://r.example ")));
      // The trimmed text is what gets saved, not the text as received.
      QCOMPARE(stored(*store), keptBase("https://r.example"));
    }
    // The inner block has destroyed the first link and store by now, and this one gets a new
    // secret store, so nothing held in memory carries over.
    auto store = awaitTask(DeviceLocalStore::open(std::make_unique<MemorySecretStore>()));
    ReceiptLink link(store.get());
    QCOMPARE(link.urlFor(QStringLiteral("T")), OptText());  // not loaded yet
    awaitTask(link.load());
    QCOMPARE(link.urlFor(QStringLiteral("T")), OptText("https://r.example/r/T"));

    // An answer without the key keeps it; one with blank text clears it, kept as null.
    awaitTask(link.update(Json{{"logsRequested", true}}));
    // No answer at all is treated like an answer without the key.
    awaitTask(link.update(std::nullopt));
    QCOMPARE(link.base(), OptText("https://r.example"));
    awaitTask(link.update(answerWithBase("   ")));
    QCOMPARE(link.base(), OptText());
    // The cleared state is written down, so a restart does not bring the old base back.
    QCOMPARE(stored(*store), keptBase(nullptr));
    ReceiptLink restarted(store.get());
    awaitTask(restarted.load());
    QCOMPARE(restarted.urlFor(QStringLiteral("T")), OptText());
  }

  void aBaseThatIsNotHttpsIsNeitherUsedNorStored() {
    MemoryLocalStore store;
    ReceiptLink link(&store);
    // Starts from a good base to show that a refused one replaces it with none, rather than
    // leaving the earlier base in use.
    awaitTask(link.update(answerWithBase("https://r.example")));
    awaitTask(link.update(answerWithBase("http://r.example")));
    QCOMPARE(link.urlFor(QStringLiteral("T")), OptText());
    QCOMPARE(stored(store), keptBase(nullptr));

    // A document written by hand (or by an older till) with such a base makes no link either.
    awaitTask(store.writeJson(QStringLiteral("receipt_link"), LocalDocument{{"base", "http://r.example"}}));
    ReceiptLink restarted(&store);
    awaitTask(restarted.load());
    // load() applies the same https rule as update(), so the stored text is not taken as it
    // stands.
    QCOMPARE(restarted.base(), OptText());
    QCOMPARE(restarted.urlFor(QStringLiteral("T")), OptText());
  }

  void loadLeavesNoneWithoutDocumentOrKey() {
    MemoryLocalStore store;
    ReceiptLink link(&store);
    awaitTask(link.load());
    QCOMPARE(link.base(), OptText());
    awaitTask(store.writeJson(QStringLiteral("receipt_link"), LocalDocument{{"other", "https://r.example"}}));
    awaitTask(link.load());
    QCOMPARE(link.base(), OptText());
  }

  void aValueOfTheWrongKindFailsAndChangesNothing() {
    MemoryLocalStore store;
    ReceiptLink link(&store);
    awaitTask(link.update(answerWithBase("https://r.example")));
    // Unlike text with a wrong scheme, which clears the base, a value that is neither text nor
    // null throws and leaves both memory and store as they were.
    for (const Json& value : {Json(42), Json(true), Json::array({"https://x.example"}), Json::object()}) {
      bool threw = false;
      try {
        awaitTask(link.update(answerWithBase(value)));
      } catch (const std::invalid_argument&) {
        threw = true;
      }
      QVERIFY(threw);
      QCOMPARE(link.base(), OptText("https://r.example"));
    }
    QCOMPARE(stored(store), keptBase("https://r.example"));
  }

  void storeFailuresAreReportedAndTheNewBaseStillServes() {
    BrokenStore store;
    ReceiptLink link(&store);
    awaitTask(link.load());
    QVERIFY(reportedLately(QStringLiteral("receipt link load")));
    QCOMPARE(link.base(), OptText());
    awaitTask(link.update(answerWithBase("https://r.example")));
    QVERIFY(reportedLately(QStringLiteral("receipt link save")));
    // A failed save does not undo the update: the base serves until the program ends.
    QCOMPARE(link.urlFor(QStringLiteral("T")), OptText("https://r.example/r/T"));
  }

  void withoutAStoreTheBaseLivesInMemory() {
    ReceiptLink link;
    awaitTask(link.load());
    awaitTask(link.update(answerWithBase("https://r.example")));
    QCOMPARE(link.urlFor(QStringLiteral("T")), OptText("https://r.example/r/T"));
    // The heartbeat entry point treats null as update() does, and clears the base.
    awaitTask(link.onHeartbeat(answerWithBase(nullptr)));
    QCOMPARE(link.urlFor(QStringLiteral("T")), OptText());
  }
};

// Uses a QCoreApplication, so no display is needed. The moc include below is required because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestReceiptLink)
#include "tst_receipt_link.moc"
