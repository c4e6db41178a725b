// The error reporter and the sentences staff see: what is kept, printed and
// passed on for every report, and which text each kind of error gives.
#include <QRegularExpression>
#include <QTest>

#include <stdexcept>

#include "keelson/api/api_exception.h"
#include "keelson/errors.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace {

// Checks how errors are logged, remembered, passed on and turned into sentences for staff. Kind
// names the sorts of error in the data tables, and errorOf builds them. reportError prints a
// warning, keeps the line in the recent list and calls the log hook and listeners; friendlyError
// just picks a sentence; describeError does both, but leaves staff errors unreported. Hook,
// listeners and list are global: cleanup resets the first two, while the list carries over, so
// tests read its last entry, overfill it or compare it with an earlier copy.
enum class Kind { staff, network, conflict, plain, notStd };

std::exception_ptr errorOf(Kind kind) {
  switch (kind) {
    case Kind::staff:
      return std::make_exception_ptr(StaffMessageException("The printer is out of paper."));
    case Kind::network:
      return std::make_exception_ptr(ApiException("network", "Can’t reach the server. Check the connection."));
    case Kind::conflict:
      return std::make_exception_ptr(ApiException("conflict", "Taken", 409));
    case Kind::plain:
      return std::make_exception_ptr(std::runtime_error("disk full"));
    case Kind::notStd:
      // An int has no std::exception base and so no what() to read; its report says "unknown
      // error" instead.
      return std::make_exception_ptr(42);
  }
  return {};
}

// Seven seconds past noon UTC, plus the given fractions. Kolkata is 5 h 30 min ahead, hence the
// 17:30:07 in the expected lines.
Instant at(int millis, int micros) {
  return Instant(std::chrono::sys_days(std::chrono::year(2025) / 3 / 9)) + 12h + 7s + Millis(millis) + Micros(micros);
}

}  // namespace

class TestErrors : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    // A zone with a half-hour offset shows whether the stamp is local time.
    qputenv("TZ", "Asia/Kolkata");
  }

  // QTest runs this after each test function and data row, passed or failed. Some hooks and
  // listeners capture locals of their test by reference, so one left registered would write to
  // dead variables at a later report.
  void cleanup() {
    errorListeners().clear();
    errorLogHook() = nullptr;
  }

  void reportLineHasLocalTimeAndPhrase_data() {
    QTest::addColumn<int>("micros");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("expected");
    QTest::newRow("phrase, whole milliseconds") << 0 << "till clock save"
                                                << "2025-03-09T17:30:07.120 [till clock save] disk full";
    QTest::newRow("no phrase, no brackets") << 0 << ""
                                            << "2025-03-09T17:30:07.120 disk full";
    // Five microseconds after 120 ms make .120005; with none, the stamp stops at three digits, as
    // in the rows above.
    QTest::newRow("microseconds shown when there are any") << 5 << "sync"
                                                           << "2025-03-09T17:30:07.120005 [sync] disk full";
  }
  void reportLineHasLocalTimeAndPhrase() {
    QFETCH(int, micros);
    QFETCH(QString, where);
    QFETCH(QString, expected);
    FakeClock clock(at(120, micros));
    // Has to be set up before the report. It swallows one matching warning, and the test fails if
    // that warning does not come, so this also checks the printed text.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(expected));
    reportError(errorOf(Kind::plain), std::nullopt, where);
    QCOMPARE(recentErrors().last(), expected);
  }

  void keepsOnlyTheLast200Reports() {
    // Five more than the list holds, so reports 0 to 4 drop out and 5 becomes the first. Going
    // past 200 also pushes out whatever earlier tests left there.
    for (int i = 0; i < 205; ++i) {
      QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(" \\[ring\\] report %1$").arg(i)));
      reportError(QStringLiteral("report %1").arg(i), std::nullopt, QStringLiteral("ring"));
    }
    const QStringList recent = recentErrors();
    QCOMPARE(recent.size(), 200);
    QVERIFY(recent.first().endsWith(" [ring] report 5"));
    QVERIFY(recent.last().endsWith(" [ring] report 204"));
  }

  void failingHookOrListenerStopsNothing() {
    QStringList heard;
    // The hook and the second listener both throw. reportError has to catch each one separately,
    // or the third listener would hear nothing and the exception would reach the test.
    errorLogHook() = [](const QString&, const std::exception_ptr&, const ErrorStack&) {
      throw std::runtime_error("device log closed");
    };
    errorListeners().push_back([&](const QString& where, const std::exception_ptr& error, const ErrorStack& stack) {
      heard << QStringLiteral("first %1 %2 %3").arg(where, errorText(error), stack.value_or("-"));
    });
    errorListeners().push_back([](const QString&, const std::exception_ptr&, const ErrorStack&) {
      throw std::runtime_error("crash reporter down");
    });
    errorListeners().push_back([&](const QString& where, const std::exception_ptr&, const ErrorStack&) {
      heard << QStringLiteral("third %1").arg(where);
    });

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(" \\[send support ticket\\] disk full$"));
    // The stack goes out as a second warning of its own and is not part of the line kept in the
    // recent list.
    QTest::ignoreMessage(QtWarningMsg, "at sendTicket");
    reportError(errorOf(Kind::plain), QStringLiteral("at sendTicket"), QStringLiteral("send support ticket"));

    QCOMPARE(heard, (QStringList{"first send support ticket disk full at sendTicket", "third send support ticket"}));
    QVERIFY(recentErrors().last().endsWith(" [send support ticket] disk full"));
  }

  void hookAndListenersGetTheErrorItself() {
    bool hookSawStaffError = false;
    std::optional<QString> listenerMessage;
    // Hook and listener get the exception_ptr itself, so they can still tell a staff error from
    // others, which the text alone would not show. Unlike describeError, reportError passes staff
    // errors on too.
    errorLogHook() = [&](const QString&, const std::exception_ptr& error, const ErrorStack&) {
      hookSawStaffError = isUserFacing(error);
    };
    errorListeners().push_back([&](const QString&, const std::exception_ptr& error, const ErrorStack&) {
      listenerMessage = userFacingMessage(error);
    });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(" \\[print\\] The printer is out of paper.$"));
    reportError(errorOf(Kind::staff), std::nullopt, QStringLiteral("print"));
    QVERIFY(hookSawStaffError);
    QCOMPARE(listenerMessage, QString("The printer is out of paper."));
  }

  void friendlyErrorPicksTheSentence_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("expected");
    QTest::newRow("staff message shown unchanged") << Kind::staff << "Could not print."
                                                   << "The printer is out of paper.";
    // The exception's own text about the server is not shown: a network error gets a fixed
    // sentence about the cloud.
    QTest::newRow("network error, own sentence") << Kind::network << ""
                                                 << "Can’t reach the cloud. Check the connection and try again.";
    // The backend's message wins over the caller's fallback, which serves errors with no text
    // meant for staff, such as "disk full".
    QTest::newRow("backend's message") << Kind::conflict << "Could not save."
                                       << "Taken";
    QTest::newRow("plain error, default fallback") << Kind::plain << ""
                                                   << "Something went wrong. Please try again.";
    QTest::newRow("plain error, given fallback") << Kind::plain << "Could not save."
                                                 << "Could not save.";
    QTest::newRow("not a std exception") << Kind::notStd << ""
                                         << "Something went wrong. Please try again.";
  }
  void friendlyErrorPicksTheSentence() {
    QFETCH(Kind, kind);
    QFETCH(QString, fallback);
    QFETCH(QString, expected);
    const QStringList before = recentErrors();
    // An empty string in the table stands for no fallback argument, which selects the default
    // sentence.
    const auto given = fallback.isEmpty() ? std::nullopt : std::optional<QString>(fallback);
    QCOMPARE(friendlyError(errorOf(kind), given), expected);
    QCOMPARE(recentErrors(), before);
  }

  void describeErrorReportsAllButStaffErrors_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("reported");
    QTest::newRow("staff error, not reported") << Kind::staff << ""
                                               << "The printer is out of paper."
                                               << "";
    // The default sentence differs from friendlyError's: it also says that nothing was saved.
    QTest::newRow("plain error, default fallback") << Kind::plain << ""
                                                   << "Something went wrong. Nothing was saved; please try again."
                                                   << " [sync] disk full";
    QTest::newRow("plain error, given fallback") << Kind::plain << "Could not count."
                                                 << "Could not count."
                                                 << " [sync] disk full";
    // Staff see the cloud sentence while the report keeps the details: the code, null where no
    // status was given, and the original message.
    QTest::newRow("network error")
        << Kind::network << ""
        << "Can’t reach the cloud. Check the connection and try again."
        << " [sync] ApiException(network, null): Can’t reach the server. Check the connection.";
    QTest::newRow("not a std exception") << Kind::notStd << ""
                                         << "Something went wrong. Nothing was saved; please try again."
                                         << " [sync] unknown error";
  }
  void describeErrorReportsAllButStaffErrors() {
    QFETCH(Kind, kind);
    QFETCH(QString, fallback);
    QFETCH(QString, expected);
    QFETCH(QString, reported);
    const QStringList before = recentErrors();
    // The expected text holds brackets and dots, so it is escaped before it serves as a pattern.
    // The $ ties it to the end of the line; the time stamp before it is left unchecked.
    if (!reported.isEmpty())
      QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(reported) + "$"));
    const auto given = fallback.isEmpty() ? std::nullopt : std::optional<QString>(fallback);
    QCOMPARE(describeError(errorOf(kind), std::nullopt, QStringLiteral("sync"), given), expected);
    if (reported.isEmpty()) {
      QCOMPARE(recentErrors(), before);
    } else {
      QVERIFY2(recentErrors().last().endsWith(reported), qPrintable(recentErrors().last()));
    }
  }
};

QTEST_GUILESS_MAIN(TestErrors)
#include "tst_errors.moc"
