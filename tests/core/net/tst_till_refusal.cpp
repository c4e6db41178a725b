// Till refusal: the reason the cloud gave, whether the till counts as moved,
// and one "till removed" log entry per run until the refusal is cleared.
#include <QSignalSpy>
#include <QTest>

#include "core/net/till_refusal.h"
#include "support/fake_clock.h"

using Json = nlohmann::ordered_json;

namespace {

ApiException refusal(std::optional<Json> details, std::optional<QString> requestId = std::nullopt) {
  return ApiException(QStringLiteral("unauthorized"), QStringLiteral("Till not recognised"), 401, requestId, details);
}

}  // namespace

class TestTillRefusal : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    TillRefusal::useLog(nullptr);
    TillRefusal::clear();
  }

  void reasonAndMoved_data() {
    QTest::addColumn<QString>("details");  // JSON, or empty for none
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("moved");
    QTest::newRow("taken over") << R"({"reason":"taken_over"})"
                                << "taken_over" << true;
    QTest::newRow("credential changed") << R"({"reason":"credential_changed"})"
                                        << "credential_changed" << true;
    QTest::newRow("removed in the back office") << R"({"reason":"till_removed"})"
                                                << "till_removed" << false;
    QTest::newRow("no details") << ""
                                << "not_given" << false;
    QTest::newRow("reason that is not text") << R"({"reason":4})"
                                             << "not_given" << false;
  }
  void reasonAndMoved() {
    QFETCH(QString, details);
    QFETCH(QString, reason);
    QFETCH(bool, moved);
    QSignalSpy changed(&TillRefusal::instance(), &TillRefusal::reasonChanged);
    TillRefusal::note(refusal(details.isEmpty() ? std::nullopt : std::optional(Json::parse(details.toStdString()))));
    QCOMPARE(TillRefusal::reason(), std::optional(reason));
    QCOMPARE(TillRefusal::moved(), moved);
    QCOMPARE(TillRefusal::instance().property("reason").toString(), reason);
    QCOMPARE(changed.count(), 1);
    TillRefusal::clear();
    QCOMPARE(TillRefusal::reason(), std::nullopt);
    QCOMPARE(TillRefusal::moved(), false);
    QCOMPARE(changed.count(), 2);
  }

  void loggedOncePerRunUntilCleared() {
    FakeClock clock;
    DeviceLog log;
    TillRefusal::useLog(&log);
    TillRefusal::note(refusal(Json{{"reason", "taken_over"}}, QStringLiteral("req-7")));
    TillRefusal::note(refusal(Json{{"reason", "credential_changed"}}));
    QCOMPARE(log.entries().size(), std::size_t(1));
    const DeviceLogEntry& entry = log.entries().back();
    QCOMPARE(entry.op, QStringLiteral("till removed"));
    QCOMPARE(entry.ok, false);
    QCOMPARE(entry.code, std::optional<QString>("taken_over"));
    QCOMPARE(entry.message, std::optional<QString>("The cloud no longer accepts this till on this PC"));
    QCOMPARE(entry.detail, std::optional<QString>("request req-7 · reason taken_over"));
    // The later refusal still changes the reason.
    QCOMPARE(TillRefusal::reason(), std::optional<QString>("credential_changed"));

    TillRefusal::clear();
    TillRefusal::note(refusal(std::nullopt));
    QCOMPARE(log.entries().size(), std::size_t(2));
    QCOMPARE(log.entries().back().detail, std::optional<QString>("reason not_given"));
  }
};

QTEST_GUILESS_MAIN(TestTillRefusal)
#include "tst_till_refusal.moc"
