// The composition root over a real app folder and till database: a live
// till binds only its own repositories, starts its services with its
// identity, forgets a till the cloud refused, and never runs on as the old
// till over a database that was set aside without its note.
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTest>

#include "app/session/service_controller.h"
#include "app/session/session_providers.h"
#include "app/start/composition_root.h"
#include "app/start/start_context.h"
#include "core/db/locked_database.h"
#include "core/net/trusted_roots.h"
#include "core/db/sync/sql_row.h"
#include "keelson/platform/app_folders.h"
#include "keelson/storage/memory_secret_store.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/start_pc.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"
#include "support/till_fixture.h"

class TestCompositionRoot : public QObject {
  Q_OBJECT
 private slots:
  void aLiveTillNeverBindsTheDemosRepositories() {
    StartPc pc;
    StartBindings live = awaitTask(buildOverrides(pc.options()));
    auto container = live.makeContainer();
    checkNoDemoRepositories(*container);
    // A PC that is no till yet: no shift, nobody, no services.
    QVERIFY(!container->read(tillIdentityProvider)->value());
    QVERIFY(!container->read(currentShiftProvider)->value());
    QVERIFY(!container->read(currentStaffProvider)->value());
    auto controller = std::dynamic_pointer_cast<ServiceController>(container->read(syncControllerProvider));
    QVERIFY(controller);
    QVERIFY(!controller->running());
    // The controller is the container's: it goes with it, never after it.
    controller.reset();
    container.reset();
    live = {};

    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    auto demoContainer = demo.makeContainer();
    QVERIFY_THROWS_EXCEPTION(std::logic_error, checkNoDemoRepositories(*demoContainer));
  }

  // Reading every root of the system waits until the sign-in screen is on
  // screen: the start itself leaves the trusted roots alone, the first frame
  // adds the extra ones, once.
  void theExtraRootsAreTrustedAfterTheFirstFrame() {
    if (!QSslSocket::supportsSsl()) QSKIP("TLS is not available here");
    const auto trustsExtraRoots = [] {
      const QList<QSslCertificate> trusted = QSslConfiguration::defaultConfiguration().caCertificates();
      for (const TrustedRoot& root : extraRoots()) {
        if (!trusted.contains(QSslCertificate::fromData(root.pem, QSsl::Pem).value(0))) return false;
      }
      return true;
    };
    const auto trustedNow = [] { return QSslConfiguration::defaultConfiguration().caCertificates(); };
    QSslConfiguration::setDefaultConfiguration(QSslConfiguration());
    QVERIFY(trustedNow().isEmpty());
    StartPc pc;
    StartBindings live = awaitTask(buildOverrides(pc.options()));
    QVERIFY(trustedNow().isEmpty());
    afterFirstFrame(*live.context);
    QVERIFY(trustsExtraRoots());
    const QList<QSslCertificate> once = trustedNow();
    afterFirstFrame(*live.context);
    QCOMPARE(trustedNow(), once);
    QVERIFY(live.context->rootsTrusted);
  }

  void servicesRunWithTheIdentityAndRevokingForgetsTheTill() {
    StartPc pc;
    pc.enrol();
    StartBindings live = awaitTask(buildOverrides(pc.options()));
    auto container = live.makeContainer();
    QCOMPARE(container->read(tillIdentityProvider)->value(), std::optional(sampleTillIdentity()));
    auto controller = std::dynamic_pointer_cast<ServiceController>(container->read(syncControllerProvider));
    QVERIFY(controller->running());
    QVERIFY(live.context->heartbeat->isStarted());
    // The services see the container's identity from now on.
    TillIdentity renamed = sampleTillIdentity();
    renamed.tillName = QStringLiteral("Front till");
    container->read(tillIdentityProvider)->set(renamed);
    QCOMPARE(currentIdentity(*live.context)->tillName, QStringLiteral("Front till"));

    StaffMember member;
    member.id = QStringLiteral("p1");
    container->read(currentStaffProvider)->set(member);
    Shift shift;
    shift.id = QStringLiteral("sh1");
    container->read(currentShiftProvider)->set(shift);
    // Each holder is let go in the order shift, member, identity.
    QStringList order;
    connect(container->read(currentShiftProvider).get(), &ValueNotifier::changed, this, [&] { order << "shift"; });
    connect(container->read(currentStaffProvider).get(), &ValueNotifier::changed, this, [&] { order << "staff"; });
    connect(container->read(tillIdentityProvider).get(), &ValueNotifier::changed, this, [&] { order << "till"; });

    awaitTask(revoke(*container, *live.context));
    QCOMPARE(order, QStringList({"shift", "staff", "till"}));
    QVERIFY(!container->read(tillIdentityProvider)->value());
    QVERIFY(!controller->running());
    QVERIFY(!live.context->heartbeat->isStarted());
    QVERIFY(live.context->drain->started());
    QVERIFY(!pc.storedIdentity());
    QCOMPARE(awaitTask(live.context->tillStore->drain())->tillId, QStringLiteral("t1"));
  }

  void theSupportSnapshotAsksOnlyItsOwnQuestions() {
    StartPc pc;
    pc.enrol();
    // The cloud asks for the logs, with SQL it has no business sending.
    pc.backend.on("POST", "/tills/heartbeat")
        .reply(200, envelopeOk(
                        {{"logsRequested", true}, {"sql", "DELETE FROM till_counter"}, {"query", "DROP TABLE sales"}}));
    pc.backend.on("POST", "/tills/device-events").reply(200, envelopeOk({{"ok", true}}));
    pc.backend.on("POST", "/tills/me/snapshot").reply(200, envelopeOk({{"ok", true}}));
    StartBindings live = awaitTask(buildOverrides(pc.options()));
    auto container = live.makeContainer();
    container->read(syncControllerProvider);

    awaitTask(live.context->heartbeat->beat());
    QTRY_VERIFY((pc.clock.advance(std::chrono::seconds(3)), !pc.backend.requestsTo("/tills/me/snapshot").isEmpty()));
    const auto content = pc.backend.requestsTo("/tills/me/snapshot").first().json()["content"];
    const auto text = [&](const auto& value) { return QString::fromStdString(value.template get<std::string>()); };
    QCOMPARE(text(content["pc"]["database"]), QStringLiteral("encrypted, new"));
    QCOMPARE(text(content["pc"]["till"]), QStringLiteral("Till 1"));
    QCOMPARE(text(content["sync"]["mode"]), QStringLiteral("powersync"));
    // Nothing the cloud sent was run.
    QCOMPARE(awaitTask(live.context->database.db->get(QStringLiteral("SELECT count(*) AS n FROM sales")))
                 .value(u"n")
                 .toInt(),
             0);
  }

  void aDatabaseSetAsideWithoutItsNoteIsSetAsideAgain() {
    StartPc pc;
    pc.enrol();
    // The last start set the file aside but could not write its note, so the
    // identity was kept.
    QFile locked(pc.folder.file(QStringLiteral("pos.db.locked")));
    QVERIFY(locked.open(QIODevice::WriteOnly));
    locked.write("the old till's sales");
    locked.close();

    StartBindings live = awaitTask(buildOverrides(pc.options()));
    auto container = live.makeContainer();
    QVERIFY(!container->read(tillIdentityProvider)->value());
    QVERIFY(!pc.storedIdentity());
    QVERIFY(readLockedInfo(pc.folder.file(QStringLiteral("pos.db"))).has_value());
  }
};

QTEST_GUILESS_MAIN(TestCompositionRoot)
#include "tst_composition_root.moc"
