// The demo set-up: the demo owners, the two-step code that is remembered
// until a set-up ends, the shop question, demo tills made as they are picked,
// and the session's default with no tills to offer.
#include <QTest>

#include "features/auth/data/demo_sign_in.h"
#include "features/auth/data/mock_auth_repository.h"
#include "features/auth/data/mock_staff_repository.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

namespace {

const QString kOneShop = QStringLiteral("sam@maplecorner.example");

QString kindOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const TwoStepException& failure) {
    return failure.wrongCode() ? QStringLiteral("two-step wrong") : QStringLiteral("two-step code");
  } catch (const ChooseShopException&) {
    return QStringLiteral("shop");
  } catch (const ChooseTillException&) {
    return QStringLiteral("till");
  } catch (const AuthException& refusal) {
    return QStringLiteral("auth: ") + refusal.message();
  } catch (...) {
    return QStringLiteral("other");
  }
}

}  // namespace

class TestMockAuthRepository : public QObject {
  Q_OBJECT
 private slots:
  void init() { _clock = std::make_unique<FakeClock>(); }
  void cleanup() { _clock.reset(); }

  void answersOnlyAfterItsPause() {
    MockAuthRepository repository;
    auto task = repository.setUpTill(kOneShop, MockAuthRepository::kDemoPassword, {});
    _clock->advance(299ms);
    QVERIFY(!task.isReady());
    _clock->advance(1ms);
    QCOMPARE(awaitTask(task).identity.tillName, QStringLiteral("Till 1"));
  }

  void refusals_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("outcome");
    const QString wrong = "auth: Email or password is incorrect.";
    QTest::newRow("wrong password") << kOneShop << "quillmos605" << wrong;
    QTest::newRow("no @") << "owner.harbourstores.example" << MockAuthRepository::kDemoPassword << wrong;
    QTest::newRow("a manager") << "manager@harbourstores.example" << MockAuthRepository::kDemoPassword
                               << "auth: Ask the owner to set up this PC, or to let managers do it in Settings.";
    QTest::newRow("anyone else") << "kim@harbourstores.example" << MockAuthRepository::kDemoPassword
                                 << "auth: Only the owner can set up a till. Managers and cashiers sign in on it with "
                                    "their Staff ID and PIN.";
  }

  void refusals() {
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, outcome);
    MockAuthRepository repository;
    QCOMPARE(attempt(repository, email, password, {}), outcome);
  }

  void theDemoOwnerPassesTwoStepAndChoosesAShop() {
    MockAuthRepository repository;
    const QString owner = QStringLiteral("  Owner@HarbourStores.example");
    QCOMPARE(attempt(repository, owner, MockAuthRepository::kDemoPassword, {}), QStringLiteral("two-step code"));
    QCOMPARE(attempt(repository, owner, MockAuthRepository::kDemoPassword, {.twoStepCode = QStringLiteral("123456")}),
             QStringLiteral("two-step wrong"));
    QCOMPARE(attempt(repository, owner, MockAuthRepository::kDemoPassword,
                     {.twoStepCode = MockAuthRepository::kDemoTwoStepCode}),
             QStringLiteral("shop"));
    // The code is remembered while the shop is chosen.
    const TillSetup setup = finish(repository, owner, {.siteId = QStringLiteral("demo-site-hill")});
    QCOMPARE(setup.identity.site.id, QStringLiteral("demo-site-hill"));
    QCOMPARE(setup.identity.organisationName, QStringLiteral("Harbour Stores"));
    QCOMPARE(setup.identity.tillId, QStringLiteral("demo-site-hill-till-1"));
    QCOMPARE(setup.identity.locale, TillLocale{});
    QCOMPARE(setup.identity.counters, TillCounters{});
    QVERIFY(!setup.identity.training);
    // Once finished, the next set-up asks for the code again.
    QCOMPARE(attempt(repository, owner, MockAuthRepository::kDemoPassword, {}), QStringLiteral("two-step code"));
  }

  void theTwoStepPassIsForgotten_data() {
    QTest::addColumn<bool>("cancel");
    QTest::newRow("when set-up is cancelled") << true;
    QTest::newRow("when another address signs in") << false;
  }

  void theTwoStepPassIsForgotten() {
    QFETCH(bool, cancel);
    MockAuthRepository repository;
    const QString owner = MockAuthRepository::kDemoOwnerEmail;
    QCOMPARE(attempt(repository, owner, MockAuthRepository::kDemoPassword,
                     {.twoStepCode = MockAuthRepository::kDemoTwoStepCode}),
             QStringLiteral("shop"));
    if (cancel) {
      awaitTask(repository.cancelSetUp());
    } else {
      finish(repository, kOneShop, {});
    }
    QCOMPARE(attempt(repository, owner, MockAuthRepository::kDemoPassword, {}), QStringLiteral("two-step code"));
  }

  void shopsThatAreNotOfferedAreAskedAgain() {
    MockAuthRepository repository;
    const QString owner = QStringLiteral("owner.two@harbourstores.example");
    QCOMPARE(attempt(repository, owner, MockAuthRepository::kDemoPassword, {}), QStringLiteral("shop"));
    QCOMPARE(
        attempt(repository, owner, MockAuthRepository::kDemoPassword, {.siteId = QStringLiteral("demo-site-maple")}),
        QStringLiteral("shop"));
  }

  void tillsAreMadeAndOffered() {
    MockAuthRepository repository;
    QCOMPARE(finish(repository, kOneShop, {}).identity.tillName, QStringLiteral("Till 1"));

    // With a till made, a set-up without a pick asks which one.
    std::optional<ChooseTillException> question;
    auto asking = repository.setUpTill(kOneShop, MockAuthRepository::kDemoPassword, {});
    _clock->advance(MockAuthRepository::kDelay);
    try {
      awaitTask(asking);
    } catch (const ChooseTillException& error) {
      question = error;
    }
    QVERIFY(question);
    QCOMPARE(question->siteId(), QStringLiteral("demo-site-maple"));
    QCOMPARE(question->tills().size(), 1);
    const TillChoice made = question->tills().first();
    QCOMPARE(made.id, QStringLiteral("demo-site-maple-till-1"));
    QVERIFY(made.active);
    QVERIFY(!made.hasUnsent);
    QCOMPARE(question->timezone(), std::nullopt);
    QCOMPARE(question->serverTime(), std::nullopt);

    // Picking it takes it; a new till is numbered after it.
    QCOMPARE(finish(repository, kOneShop, {.pick = TillPick{made.id, true}}).identity.tillId, made.id);
    const TillIdentity second = finish(repository, kOneShop, {.pick = TillPick{}}).identity;
    QCOMPARE(second.tillNumber, 2);
    QCOMPARE(second.tillName, QStringLiteral("Till 2"));
    QCOMPARE(second.tillId, QStringLiteral("demo-site-maple-till-2"));
  }

  void theSessionStartsWithNoTillsToOffer() {
    ProviderContainer container;
    const auto repository = container.read(authRepositoryProvider);
    QVERIFY(std::dynamic_pointer_cast<MockAuthRepository>(repository));
    auto task = repository->setUpTill(kOneShop, MockAuthRepository::kDemoPassword, {});
    _clock->advance(MockAuthRepository::kDelay);
    QCOMPARE(awaitTask(task).identity.tillNumber, 1);
  }

  // What `./till run` prints must get a person through the demo's first two
  // screens: the PC approved for the shop it names, then a sign-in.
  void theDemoSignInPrintedApprovesThePcAndSignsIn() {
    const DemoSignIn demo = demoSignIn();
    MockAuthRepository repository;
    auto setUp = repository.setUpTill(demo.email, demo.password, {});
    _clock->advance(MockAuthRepository::kDelay);
    QCOMPARE(awaitTask(setUp).identity.site.name, demo.shopName);

    const auto staff = std::find_if(demoStaff().begin(), demoStaff().end(), [&demo](const StaffMember& member) {
      return member.staffNumber == demo.staffNumber;
    });
    QVERIFY(staff != demoStaff().end());
    QCOMPARE(staff->name, demo.staffName);
    MockStaffRepository people;
    QVERIFY(std::holds_alternative<PinAccepted>(awaitTask(people.verifyPin(demo.pin, staff->id))));

    const QString words = demoSignInWords(demo).join(QLatin1Char('\n'));
    for (const QString& part : {demo.email, demo.password, demo.shopName, QString::number(demo.staffNumber), demo.pin})
      QVERIFY2(words.contains(part), qPrintable(part));
  }

 private:
  QString attempt(MockAuthRepository& repository, const QString& email, const QString& password,
                  TillSetUpAnswers answers) {
    auto task = repository.setUpTill(email, password, std::move(answers));
    _clock->advance(MockAuthRepository::kDelay);
    try {
      awaitTask(task);
    } catch (...) {
      return kindOf(std::current_exception());
    }
    return QStringLiteral("finished");
  }

  TillSetup finish(MockAuthRepository& repository, const QString& email, TillSetUpAnswers answers) {
    auto task = repository.setUpTill(email, MockAuthRepository::kDemoPassword, std::move(answers));
    _clock->advance(MockAuthRepository::kDelay);
    return awaitTask(task);
  }

  std::unique_ptr<FakeClock> _clock;
};

QTEST_GUILESS_MAIN(TestMockAuthRepository)
#include "tst_mock_auth_repository.moc"
