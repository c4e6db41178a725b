// The till store over the real device store: a PC is a till only with both its
// identity and its credential, the Authorization value has one exact form,
// counters are only ever raised, and a refused till's credential is kept for
// its drain and nowhere else.
#include <QDir>
#include <QFile>
#include <QTest>

#include "core/till/till_store.h"
#include "keelson/errors.h"
#include "keelson/storage/device_local_store.h"
#include "keelson/storage/memory_secret_store.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"

using Json = nlohmann::ordered_json;

// Needed here as well for the TillCounters columns of the raised-counters table.
Q_DECLARE_METATYPE(TillCounters)

namespace {

// A distinctive text, so that a search through file contents and error messages finds it if it
// leaks there.
const QString credential = QStringLiteral("c9Xq-2f7k-TILL-SECRET");

// Leaves the slug and the locale unset, so documents written from it show the defaults GB, GBP and
// Europe/London. The training flag is left at its default too, which lets the tests compare a read
// identity with this one directly.
TillIdentity frontTill() {
  TillIdentity identity;
  identity.tillId = QStringLiteral("till-42");
  identity.tillNumber = 2;
  identity.tillName = QStringLiteral("Front till");
  identity.organisationId = QStringLiteral("org-1");
  identity.organisationName = QStringLiteral("Corner Shop Ltd");
  identity.site = {QStringLiteral("site-1"), QStringLiteral("High Street"), QString(), QString(), QString()};
  identity.counters = {120, 80, 3, 14, 15, 2};
  return identity;
}

// Reads the file behind a document without going through the store's JSON reading, so tests can
// compare exact text. A file that cannot be opened gives "none", which the tests use to mean that
// the document does not exist.
QString documentText(const DeviceLocalStore& store, const QString& name) {
  QFile file(store.documentPath(name));
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("none");
}

Json document(const char* text) { return Json::parse(text); }

}  // namespace

// The tests act through _till and look at the outcome through _device, the store underneath it, so
// they check both what the till store answers and what it left behind. Documents are real files in
// a temporary folder; secrets live in memory.
class TestTillStore : public QObject {
  Q_OBJECT
 private slots:
  // Each test gets an empty folder and empty secrets. The order matters: the folder must exist
  // before the device store opens, and the till store is built on the device store.
  void init() {
    _folder = std::make_unique<TempAppFolder>();
    _device = awaitTask(DeviceLocalStore::open(std::make_unique<MemorySecretStore>()));
    _till = std::make_unique<TillStore>(*_device);
  }

  // Takes things down in the reverse order of init(), so that nothing outlives what it was built
  // on.
  void cleanup() {
    _till.reset();
    _device.reset();
    _folder.reset();
  }

  void aTillNeedsBothItsIdentityAndItsCredential_data() {
    QTest::addColumn<bool>("identity");
    QTest::addColumn<bool>("secret");
    QTest::newRow("neither") << false << false;
    QTest::newRow("identity without credential") << true << false;
    QTest::newRow("credential without identity") << false << true;
    QTest::newRow("both") << true << true;
  }

  void aTillNeedsBothItsIdentityAndItsCredential() {
    QFETCH(bool, identity);
    QFETCH(bool, secret);
    // The halves are written straight to the device store because save() takes both together and
    // could not produce a PC with one of them.
    if (identity) awaitTask(_device->writeJson(QStringLiteral("till_identity"), frontTill().toJson()));
    if (secret) awaitTask(_device->writeSecret(QStringLiteral("till_credential"), credential));

    const auto read = awaitTask(_till->readIdentity());
    const auto authorization = awaitTask(_till->authorization());
    if (identity && secret) {
      QCOMPARE(read, frontTill());
      // The exact form is the word Till, a space, the till id, a colon and the credential.
      QCOMPARE(authorization, std::optional<QString>("Till till-42:c9Xq-2f7k-TILL-SECRET"));
    } else {
      QCOMPARE(read, std::nullopt);
      QCOMPARE(authorization, std::nullopt);
    }
  }

  void saveKeepsTheCredentialOutOfTheDocument() {
    TillIdentity identity = frontTill();
    // Set so that the test can show that it is not stored: the document has no training key, and
    // the read at the end equals frontTill(), whose flag is off.
    identity.training = true;
    awaitTask(_till->save(identity, credential));

    QCOMPARE(
        documentText(*_device, "till_identity"),
        "{\"tillId\":\"till-42\",\"tillNumber\":2,\"tillName\":\"Front till\",\"organisationId\":\"org-1\","
        "\"organisationName\":\"Corner Shop Ltd\",\"organisationSlug\":\"\","
        "\"site\":{\"id\":\"site-1\",\"name\":\"High Street\",\"address\":\"\"},"
        "\"locale\":{\"country\":\"GB\",\"currency\":\"GBP\",\"timezone\":\"Europe/London\"},"
        "\"counters\":{\"seq\":120,\"receiptSeq\":80,\"returnSeq\":3,\"zNumber\":14,\"xNumber\":15,\"slipSeq\":2}}");
    // Goes through every file in the folder, not just the identity. Dropping the last five
    // characters removes ".json", because documentText() takes the document's name.
    for (const QString& file : QDir(_folder->path()).entryList(QDir::Files)) {
      QVERIFY2(!documentText(*_device, file.chopped(5)).contains(credential), qPrintable(file));
    }
    QCOMPARE(awaitTask(_till->readIdentity()), frontTill());
  }

  // The credential is stored along with the document because an identity without one reads as no
  // till at all. With both present the read gets as far as the document, which has a till id but
  // lacks required keys such as tillNumber, and throws.
  void aDamagedIdentityFailsWithoutNamingTheCredential() {
    awaitTask(_device->writeSecret(QStringLiteral("till_credential"), credential));
    awaitTask(_device->writeJson(QStringLiteral("till_identity"), document("{\"tillId\":\"till-42\"}")));
    try {
      awaitTask(_till->readIdentity());
      QFAIL("a damaged identity was read");
    } catch (const TillIdentityError& error) {
      QVERIFY(!QString::fromUtf8(error.what()).contains(credential));
    }
  }

  // The written column says whether raiseCounters() returns an identity and rewrites the document;
  // stored is what a later read must give either way.
  void raisedCountersNeverGoDown_data() {
    QTest::addColumn<QString>("tillId");
    QTest::addColumn<TillCounters>("offered");
    QTest::addColumn<bool>("written");
    QTest::addColumn<TillCounters>("stored");

    const TillCounters before{120, 80, 3, 14, 15, 2};
    // The id does not match the stored till-42, so even counters that are higher throughout are
    // ignored.
    QTest::newRow("another till") << "till-7" << TillCounters{500, 500, 500, 500, 500, 500} << false << before;
    // An equal value is not a raise: receiptSeq 80 against 80 and slipSeq 2 against 2 cause no
    // write.
    QTest::newRow("all lower or equal") << "till-42" << TillCounters{119, 80, 0, 14, 1, 2} << false << before;
    QTest::newRow("all zero") << "till-42" << TillCounters{} << false << before;
    QTest::newRow("one higher") << "till-42" << TillCounters{0, 81, 0, 0, 0, 0} << true
                                << TillCounters{120, 81, 3, 14, 15, 2};
    // Each counter is raised by itself: 200 replaces 120, 4 replaces 3 and 16 replaces 15, while
    // the offered 10, 1 and 0 lose to 80, 14 and 2.
    QTest::newRow("some higher, some lower")
        << "till-42" << TillCounters{200, 10, 4, 1, 16, 0} << true << TillCounters{200, 80, 4, 14, 16, 2};
  }

  void raisedCountersNeverGoDown() {
    QFETCH(QString, tillId);
    QFETCH(TillCounters, offered);
    QFETCH(bool, written);
    QFETCH(TillCounters, stored);
    awaitTask(_till->save(frontTill(), credential));
    const QString textBefore = documentText(*_device, "till_identity");

    const auto raised = awaitTask(_till->raiseCounters(tillId, offered));
    QCOMPARE(raised.has_value(), written);
    if (raised) QCOMPARE(raised->counters, stored);
    // When nothing rose, the file must be the same to the last character.
    if (!written) QCOMPARE(documentText(*_device, "till_identity"), textBefore);
    QCOMPARE(awaitTask(_till->readIdentity())->counters, stored);
    QCOMPARE(awaitTask(_till->authorization()), std::optional<QString>("Till till-42:" + credential));
  }

  // An unusable counter must not stop the till from starting: it is dropped to 0 and reported
  // once, and the identity is still read.
  void aKeptCounterTheTillCannotUseIsDroppedAtStart() {
    Json stored = frontTill().toJson();
    stored["counters"]["receiptSeq"] = std::numeric_limits<qint64>::max();
    // A key TillIdentity does not know. It survives only if the repair edits the stored JSON
    // itself instead of writing the identity out anew.
    stored["note"] = "kept too";
    awaitTask(_device->writeSecret(QStringLiteral("till_credential"), credential));
    awaitTask(_device->writeJson(QStringLiteral("till_identity"), stored));
    QStringList reports;
    errorListeners().push_back([&](const QString& where, const std::exception_ptr& error, const ErrorStack&) {
      reports << where + ": " + errorText(error);
    });

    // The till carries on from its database's own receipt numbers.
    const TillCounters expected{120, 0, 3, 14, 15, 2};
    QCOMPARE(awaitTask(_till->readIdentity())->counters, expected);
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports.at(0).contains("receiptSeq 9223372036854775807"), qPrintable(reports.at(0)));
    QVERIFY(!reports.at(0).contains(credential));
    // Written back so, and only the counter changed: the next start reads it
    // quietly, and the heartbeat raises it again from the database's numbers.
    const std::optional<Json> written = awaitTask(_device->readJson(QStringLiteral("till_identity")));
    QCOMPARE(written->at("counters").at("receiptSeq").get<qint64>(), 0);
    QCOMPARE(written->at("note").get<std::string>(), "kept too");
    QCOMPARE(awaitTask(_till->readIdentity())->counters, expected);
    // Still one report: the second read found 0 in the document and had nothing to refuse.
    QCOMPARE(reports.size(), 1);
    // With the bad number gone, 81 counts as higher than 0. Had the huge value stayed, no offered
    // counter could have risen above it.
    QVERIFY(awaitTask(_till->raiseCounters("till-42", TillCounters{0, 81, 0, 0, 0, 0})).has_value());
    QCOMPARE(awaitTask(_till->readIdentity())->counters.receiptSeq, 81);
    errorListeners().clear();
  }

  void noStoredTillRaisesNothing() {
    QCOMPARE(awaitTask(_till->raiseCounters("till-42", TillCounters{1, 1, 1, 1, 1, 1})), std::nullopt);
    QCOMPARE(documentText(*_device, "till_identity"), "none");
  }

  // Follows a refused till through its whole drain: the start, a second refusal that marks it
  // stuck, and the end. Each step is checked in the answers of the till store and in the stored
  // documents and secrets.
  void aRefusedTillDrainsWithItsOldCredential() {
    awaitTask(_till->save(frontTill(), credential));
    for (const char* name : {"staff", "staff_session", "open_basket"}) {
      awaitTask(_device->writeJson(QString::fromLatin1(name), document("{\"kept\":true}")));
    }
    awaitTask(_device->writeSecret(kStaffPinHashesSecret, "{}"));

    // Moves the credential from the till's place to the drain's and removes the identity, so the
    // PC stops being a till. Staff data and PIN hashes go with it, but the open basket stays.
    awaitTask(_till->startDrain());
    QCOMPARE(awaitTask(_till->readIdentity()), std::nullopt);
    QCOMPARE(awaitTask(_till->authorization()), std::nullopt);
    QCOMPARE(awaitTask(_device->readSecret("till_credential")), std::nullopt);
    QCOMPARE(documentText(*_device, "staff"), "none");
    QCOMPARE(awaitTask(_device->readSecret(kStaffPinHashesSecret)), std::nullopt);
    QCOMPARE(documentText(*_device, "staff_session"), "none");
    QCOMPARE(documentText(*_device, "open_basket"), "{\"kept\":true}");
    QCOMPARE(awaitTask(_till->drain()), std::optional<TillDrainRecord>({"till-42", false}));
    QCOMPARE(awaitTask(_till->drainAuthorization()), std::optional<QString>("Till till-42:" + credential));

    // The cloud refused the old credential too: the record stays, unusable.
    awaitTask(_device->writeJson("till_drain", document("{\"tillId\":\"till-42\",\"stuck\":false,\"note\":1}")));
    awaitTask(_till->markDrainStuck());
    // Only the stuck flag changed; the extra note key, put there just before, shows that the
    // record is edited in place and not replaced.
    QCOMPARE(documentText(*_device, "till_drain"), "{\"tillId\":\"till-42\",\"stuck\":true,\"note\":1}");
    QCOMPARE(awaitTask(_till->drain()), std::optional<TillDrainRecord>({"till-42", true}));
    // A stuck drain gives no Authorization value, so the refused credential is not offered again.
    QCOMPARE(awaitTask(_till->drainAuthorization()), std::nullopt);

    awaitTask(_till->endDrain());
    QCOMPARE(awaitTask(_till->drain()), std::nullopt);
    QCOMPARE(awaitTask(_device->readSecret("till_drain_credential")), std::nullopt);
    // Marking after the end must not bring the record back.
    awaitTask(_till->markDrainStuck());
    QCOMPARE(documentText(*_device, "till_drain"), "none");
  }

  // An identity without its credential is no till, so there is nothing to drain with and no drain
  // record is made. The clearing still happens and leaves the folder without a single file, the
  // orphaned identity included.
  void startDrainOnAPcThatIsNoTillOnlyClears() {
    awaitTask(_device->writeJson("till_identity", frontTill().toJson()));
    awaitTask(_device->writeJson("staff", document("{\"kept\":true}")));
    awaitTask(_till->startDrain());
    QCOMPARE(awaitTask(_till->drain()), std::nullopt);
    QCOMPARE(awaitTask(_device->readSecret("till_drain_credential")), std::nullopt);
    QCOMPARE(QDir(_folder->path()).entryList(QDir::Files), QStringList());
  }

  // The drain follows the same rule as the till: the record counts only together with its
  // credential.
  void aDrainRecordWithoutItsCredentialIsNoDrain() {
    awaitTask(_device->writeJson("till_drain", document("{\"tillId\":\"till-42\",\"stuck\":false}")));
    QCOMPARE(awaitTask(_till->drain()), std::nullopt);
    QCOMPARE(awaitTask(_till->drainAuthorization()), std::nullopt);
  }

  void databaseOwnerAndPerTillDocuments() {
    QCOMPARE(awaitTask(_till->databaseOwner()), std::nullopt);
    awaitTask(_till->setDatabaseOwner("org-1", "till-42"));
    QCOMPARE(documentText(*_device, "till_database"), "{\"organisationId\":\"org-1\",\"tillId\":\"till-42\"}");
    QCOMPARE(awaitTask(_till->databaseOwner()), std::optional<DatabaseOwner>({"org-1", "till-42"}));

    awaitTask(_till->save(frontTill(), credential));
    // The documents that belong to one till and must not be carried over to the next. The hardware
    // document written below is the counterexample: it describes the PC and has to survive.
    const QStringList perTill{"staff", "staff_session", "open_basket",        "last_sync",
                              "z_due", "receipt_link",  "online_price_check", "support_outbox"};
    for (const QString& name : perTill) awaitTask(_device->writeJson(name, document("{}")));
    awaitTask(_device->writeJson("hardware", document("{}")));
    awaitTask(_device->writeSecret(kStaffPinHashesSecret, "{}"));

    awaitTask(_till->forgetTillData());
    QCOMPARE(awaitTask(_device->readSecret(kStaffPinHashesSecret)), std::nullopt);
    // QDir lists names in alphabetical order by default, so the expected list is sorted.
    // Forgetting the till's data keeps the identity and the database owner.
    QCOMPARE(QDir(_folder->path()).entryList(QDir::Files),
             (QStringList{"hardware.json", "till_database.json", "till_identity.json"}));
    QCOMPARE(awaitTask(_till->readIdentity()), frontTill());

    awaitTask(_till->forgetDatabaseOwner());
    QCOMPARE(awaitTask(_till->databaseOwner()), std::nullopt);
  }

 private:
  // Declared in the order they are built, so implicit destruction would also run from the till
  // store back to the folder.
  std::unique_ptr<TempAppFolder> _folder;
  std::unique_ptr<DeviceLocalStore> _device;
  std::unique_ptr<TillStore> _till;
};

QTEST_GUILESS_MAIN(TestTillStore)
#include "tst_till_store.moc"
