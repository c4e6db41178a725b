// The service controller: background services start when the till gets an
// identity or becomes another till, stop when it loses it, and go with the
// session; the signed-in member's session on the device follows sign-in.
#include <QTest>

#include "app/session/service_controller.h"
#include "support/till_fixture.h"

namespace {

// The call list sits apart from the services because the controller takes ownership of them and
// destroys them, while a test still has to read what they wrote. A Recorder must be declared
// before its controller, since the last entry, "dispose", is written as the controller goes.
struct Recorder {
  QStringList calls;

  std::unique_ptr<BackgroundServices> services();
};

// Background services that write down what the controller asked of them.
class RecordedServices final : public BackgroundServices {
 public:
  explicit RecordedServices(QStringList& calls) : _calls(calls) {}

  void follow(const TillIdentity& identity) override { _calls << QStringLiteral("follow ") + identity.tillId; }
  // Each lambda captures the list, not this, so a step stays callable for as long as the Recorder
  // lives. The middle step throws, with a working step on either side of it.
  [[nodiscard]] std::vector<ServiceStep> startSteps() const override {
    QStringList& calls = _calls;
    return {{QStringLiteral("fall-back"), [&calls] { calls << QStringLiteral("start fall-back"); }},
            {QStringLiteral("failing"), [] { throw std::runtime_error("no"); }},
            {QStringLiteral("heartbeat"), [&calls] { calls << QStringLiteral("start heartbeat"); }}};
  }
  [[nodiscard]] std::vector<ServiceStep> stopSteps() const override {
    QStringList& calls = _calls;
    return {{QStringLiteral("fall-back"), [&calls] { calls << QStringLiteral("stop fall-back"); }},
            {QStringLiteral("heartbeat"), [&calls] { calls << QStringLiteral("stop heartbeat"); }}};
  }
  void dispose() override { _calls << QStringLiteral("dispose"); }
  void staffChanged(const std::optional<StaffMember>& member, const std::optional<TillIdentity>& identity) override {
    // A session is saved only when there is both a member and a till; if either is absent the
    // entry is "clear". The brackets are needed because << binds tighter than ?:.
    _calls << (member && identity ? QStringLiteral("save ") + member->id : QStringLiteral("clear"));
  }

 private:
  QStringList& _calls;
};

// Defined down here because make_unique needs the complete RecordedServices.
std::unique_ptr<BackgroundServices> Recorder::services() { return std::make_unique<RecordedServices>(calls); }

TillIdentity otherTill() {
  TillIdentity till = sampleTillIdentity();
  till.tillId = QStringLiteral("t2");
  return till;
}

}  // namespace

class TestServiceController : public QObject {
  Q_OBJECT
 private slots:
  void servicesFollowTheTillsIdentity() {
    ProviderContainer container;
    Recorder recorder;
    auto identity = container.read(tillIdentityProvider);
    {
      ServiceController controller(container, recorder.services());
      // No identity at start: nothing runs.
      QVERIFY(recorder.calls.isEmpty());
      QVERIFY(!controller.running());

      identity->set(sampleTillIdentity());
      // A service that fails to start keeps none of the others from starting.
      QCOMPARE(recorder.calls, QStringList({"follow t1", "start fall-back", "start heartbeat"}));
      QVERIFY(controller.running());

      recorder.calls.clear();
      TillIdentity raised = sampleTillIdentity();
      raised.counters.receiptSeq = 40;
      identity->set(raised);  // the same till with raised numbers
      QVERIFY(recorder.calls.isEmpty());

      identity->set(otherTill());
      // A change from t1 to t2 runs the start steps again with no stop steps in between.
      QCOMPARE(recorder.calls, QStringList({"follow t2", "start fall-back", "start heartbeat"}));

      recorder.calls.clear();
      identity->set(std::nullopt);
      QCOMPARE(recorder.calls, QStringList({"stop fall-back", "stop heartbeat"}));
      QVERIFY(!controller.running());
      // Emptied before the scope ends, so the comparison after it sees only what destroying the
      // controller adds.
      recorder.calls.clear();
    }
    QCOMPARE(recorder.calls, QStringList({"dispose"}));
  }

  void aTillWithAnIdentityAtStartStartsAtOnce() {
    ProviderContainer container;
    // Set before the controller exists, so the controller has to act on the value it finds and not
    // only on later changes.
    container.read(tillIdentityProvider)->set(sampleTillIdentity());
    Recorder recorder;
    ServiceController controller(container, recorder.services());
    QCOMPARE(recorder.calls, QStringList({"follow t1", "start fall-back", "start heartbeat"}));
  }

  void theStaffSessionFollowsSignInAndOut() {
    ProviderContainer container;
    container.read(tillIdentityProvider)->set(sampleTillIdentity());
    Recorder recorder;
    ServiceController controller(container, recorder.services());
    // Drops the three start entries, leaving just what sign-in and sign-out add.
    recorder.calls.clear();
    StaffMember member;
    member.id = QStringLiteral("p1");
    container.read(currentStaffProvider)->set(member);
    container.read(currentStaffProvider)->set(std::nullopt);
    QCOMPARE(recorder.calls, QStringList({"save p1", "clear"}));
  }
};

// These tests need no window, so a core application is enough.
QTEST_GUILESS_MAIN(TestServiceController)
#include "tst_service_controller.moc"
