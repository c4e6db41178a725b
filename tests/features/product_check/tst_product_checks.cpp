// The checks of one barcode: the sides a source names asked side by side,
// each answer kept as it comes, busy per side, the chip's words for every
// outcome, false only when every side failed, and answers of an earlier
// barcode, an earlier run or a closed form dropped.
#include <QTest>

#include <stdexcept>

#include "features/product_check/session/product_checks.h"
#include "keelson/errors.h"
#include "support/task_wait.h"

namespace {

using Sink = AnswerStream<OnlinePrice>::Sink;

// kCode is the barcode most runs are started for. kOther only has to differ from it, so that
// moving to it counts as a change of barcode.
const QString kCode = QStringLiteral("5012345678900");
const QString kOther = QStringLiteral("5000000000017");

// A full answer: a price and confidence on the answer itself, and the name inside the details. The
// split matters for the community side, where the price must survive while the details are
// dropped.
OnlinePrice knowing(const QString& name) {
  OnlinePrice answer;
  answer.rrpPence = 150;
  answer.confidence = 80;
  auto details = std::make_shared<FoundOnline>();
  details->name = name;
  answer.details = details;
  return answer;
}

// An answer without details, whose name is in checkerName alone. It still has to count as found,
// as the community rows of the outcome table expect.
OnlinePrice checkerOnly(const QString& name) {
  OnlinePrice answer;
  answer.checkerName = name;
  return answer;
}

// Side streams the test answers by hand, opened in the order asked.
struct FakeSides : CheckForm {
  // A list rather than a map, because one side can be asked more than once. After a repeated run
  // of both sides, entries 0 and 1 belong to the first run and 2 and 3 to the second.
  QList<std::pair<QString, Sink>> opened;
  int changes = 0;
  // Returned by stillShows(). Setting it to false plays a form that was closed, or moved on, while
  // an answer was under way.
  bool wanted = true;
  // What answerKept() was handed, in order. It stays empty when an answer is dropped, which is how
  // the tests tell dropped from kept.
  QList<std::optional<OnlinePrice>> given;

  // Keeps the writing end for the test and gives the reading end to the checks, so nothing answers
  // until the test does. The explicit std::move is needed because a structured binding is not
  // moved implicitly on return.
  AnswerStream<OnlinePrice> openSide(const QString& side, const QString&) override {
    auto [stream, sink] = AnswerStream<OnlinePrice>::open();
    opened << std::pair{side, sink};
    return std::move(stream);
  }
  [[nodiscard]] bool stillShows(const QString&) const override { return wanted; }
  void checkStateChanged() override { ++changes; }
  void answerKept(const std::optional<OnlinePrice>& answer) override { given << answer; }
  // Finds the first stream opened for the side. A test that asks the same side twice must
  // therefore reach the later stream through its index in opened. qFatal ends the process, so a
  // side that was not asked cannot fall through without a return value.
  [[nodiscard]] Sink sink(const QString& side) const {
    for (const auto& [key, sink] : opened) {
      if (key == side) return sink;
    }
    qFatal("side %s was not asked", qPrintable(side));
  }
  // "knows", "checker", "empty", "fails" or "" (not asked).
  void settle(const QString& side, const QString& outcome) const {
    // Must come before sink(), which would abort for a side that was not asked.
    if (outcome.isEmpty()) return;
    const Sink answer = sink(side);
    if (outcome == QLatin1String("knows")) answer.give(knowing(QStringLiteral("Oat milk")));
    if (outcome == QLatin1String("checker")) answer.give(checkerOnly(QStringLiteral("Oat drink")));
    // A default answer carries neither details nor a checker name: the side did answer, but it
    // found nothing. That differs from a failure, which is no answer at all.
    if (outcome == QLatin1String("empty")) answer.give(OnlinePrice{});
    if (outcome == QLatin1String("fails")) answer.fail(std::make_exception_ptr(std::runtime_error("offline")));
    // Reached after a failure too, so the failing rows also cover a finish() that follows fail().
    answer.finish();
  }
};

struct Reports {
  Reports() {
    // The listener list is shared by the whole program and the lambda holds this object's address,
    // so the entry must not outlive the object.
    errorListeners().push_back(
        [this](const QString& where, const std::exception_ptr&, const ErrorStack&) { wheres << where; });
  }
  // Clears the whole list, not just its own entry, so one Reports at a time is the rule within a
  // test.
  ~Reports() { errorListeners().clear(); }
  QStringList wheres;
};

}  // namespace

class TestProductChecks : public QObject {
  Q_OBJECT

 private slots:
  void emptyBeforeAnyCheck() {
    FakeSides sides;
    ProductChecks checks(sides);
    // Before a run these are empty optionals, not default values: no source has been chosen and
    // there is no chip to draw.
    QVERIFY(!checks.source());
    QVERIFY(!checks.chip());
    QVERIFY(!checks.busy());
    QVERIFY(!checks.found());
    QVERIFY(checks.asked().isEmpty());
  }

  void eachOutcomeGivesItsChip_data() {
    QTest::addColumn<CheckSource>("source");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("online");
    QTest::addColumn<QString>("community");
    // Three states: no value means no chip, a value with empty text means a chip without words,
    // and text is shown as it is. The row where online alone knows the product needs the middle
    // state.
    QTest::addColumn<std::optional<QString>>("chip");
    QTest::addColumn<bool>("found");
    // The result of run(), apart from found: a barcode nobody knows gives answered true and found
    // false, and only a run whose every side failed gives answered false.
    QTest::addColumn<bool>("answered");
    // The places passed to the error listeners, "check " and the side's name, in the order the
    // sides fail.
    QTest::addColumn<QStringList>("reported");
    using Chip = std::optional<QString>;
    // A name in the details and a bare checker name weigh the same here: one online plus one from
    // community makes the 2 in the chip.
    QTest::newRow("both know it") << CheckSource::both << QStringList{"online", "community"} << "knows"
                                  << "checker" << Chip(QStringLiteral("Found in 2 catalogues")) << true << true
                                  << QStringList{};
    // The online catalogue is never named on the chip.
    QTest::newRow("online knows, community fails")
        << CheckSource::both << QStringList{"online", "community"} << "knows"
        << "fails" << Chip(QString()) << true << true << QStringList{"check community"};
    QTest::newRow("nobody knows it") << CheckSource::both << QStringList{"online", "community"} << "empty"
                                     << "empty" << Chip(QStringLiteral("Not found online")) << false << true
                                     << QStringList{};
    QTest::newRow("community only, a checker's name")
        << CheckSource::community << QStringList{"community"} << ""
        << "checker" << Chip(QStringLiteral("Community catalogue")) << true << true << QStringList{};
    QTest::newRow("community only, nothing")
        << CheckSource::community << QStringList{"community"} << ""
        << "empty" << Chip(QStringLiteral("Not found online")) << false << true << QStringList{};
    QTest::newRow("online only fails") << CheckSource::online << QStringList{"online"} << "fails"
                                       << "" << Chip() << false << false << QStringList{"check online"};
    QTest::newRow("every side fails") << CheckSource::both << QStringList{"online", "community"} << "fails"
                                      << "fails" << Chip() << false << false
                                      << QStringList{"check online", "check community"};
  }
  void eachOutcomeGivesItsChip() {
    QFETCH(CheckSource, source);
    QFETCH(QStringList, asked);
    QFETCH(QString, online);
    QFETCH(QString, community);
    QFETCH(std::optional<QString>, chip);
    QFETCH(bool, found);
    QFETCH(bool, answered);
    QFETCH(QStringList, reported);
    // Declared first so that it is destroyed last: the listener stays in place until the checks
    // and their sides are gone.
    Reports reports;
    FakeSides sides;
    ProductChecks checks(sides);
    // A QCoro task starts running when it is called and not when it is awaited, so the streams are
    // already open on the next line.
    QCoro::Task<bool> running = checks.run(source, kCode);

    // Every side is asked at once, before any answers.
    QCOMPARE(sides.opened.size(), asked.size());
    QCOMPARE(checks.asked(), asked);
    for (const QString& side : asked) QVERIFY(checks.busyIn(side));
    QCOMPARE(checks.chip(), std::optional<QString>(QStringLiteral("Checking…")));
    QVERIFY(!checks.found());

    sides.settle(kOnlineSide, online);
    // The state in between exists only when two sides were asked. With one side the run is over,
    // or has not been answered yet, at this point.
    if (!online.isEmpty() && !community.isEmpty()) {
      // One side settled; the other still checks.
      QVERIFY(!checks.busyIn(kOnlineSide));
      QVERIFY(checks.busyIn(kCommunitySide));
      QCOMPARE(checks.chip(), std::optional<QString>(QStringLiteral("Checking…")));
    }
    sides.settle(kCommunitySide, community);

    // No event loop has run since the last answer, so the run must have been resumed from within
    // settle().
    QVERIFY(running.isReady());
    QCOMPARE(awaitTask(running), answered);
    QVERIFY(!checks.busy());
    QCOMPARE(checks.chip(), chip);
    QCOMPARE(checks.found(), found);
    QCOMPARE(reports.wheres, reported);
    // A run whose every side failed leaves nothing to show.
    QCOMPARE(checks.source().has_value(), answered);
  }

  void answersAreKeptOnArrivalAndCommunityGivesNoDetails() {
    FakeSides sides;
    ProductChecks checks(sides);
    QCoro::Task<bool> running = checks.run(CheckSource::both, kCode);
    // Counted after the start, because starting the run may report changes of its own.
    const int before = sides.changes;
    // Community answers first although it was asked second, and its stream stays open. The answer
    // must be taken on give(), without waiting for finish() or for the other side.
    sides.sink(kCommunitySide).give(knowing(QStringLiteral("Shared oat milk")));
    QVERIFY(sides.changes > before);
    QVERIFY(checks.answerOf(kCommunitySide));
    QCOMPARE(checks.answerOf(kCommunitySide)->rrpPence, std::optional<std::int64_t>(150));
    // Community answers never fill in details, so never a name, VAT or ID check.
    QVERIFY(!checks.answerOf(kCommunitySide)->details);
    QCOMPARE(sides.given.size(), 1);
    // The form is handed the stripped answer as well, so it cannot pick up a community name by
    // this way.
    QVERIFY(!sides.given.first()->details);
    QVERIFY(!checks.answerOf(kOnlineSide));
    QVERIFY(checks.busyIn(kOnlineSide));

    // A kept answer first, then the fresh one replaces it.
    sides.sink(kOnlineSide).give(knowing(QStringLiteral("Kept oat milk")));
    sides.sink(kOnlineSide).give(knowing(QStringLiteral("Fresh oat milk")));
    QCOMPARE(checks.online()->details->name, QStringLiteral("Fresh oat milk"));
    // One from community and two from online: an answer that is replaced later has still been
    // handed to the form.
    QCOMPARE(sides.given.size(), 3);
    sides.sink(kOnlineSide).finish();
    sides.sink(kCommunitySide).finish();
    QVERIFY(awaitTask(running));
  }

  void answersForAnEarlierCodeOrRunAreDropped_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("the barcode changed") << "barcode";
    QTest::newRow("the checks were reset") << "reset";
    QTest::newRow("the form no longer wants them") << "closed";
  }
  void answersForAnEarlierCodeOrRunAreDropped() {
    QFETCH(QString, what);
    FakeSides sides;
    ProductChecks checks(sides);
    QCoro::Task<bool> running = checks.run(CheckSource::online, kCode);
    if (what == QLatin1String("barcode")) {
      // The same code does not reset; another does, at once.
      checks.barcodeIs(kCode);
      // Still busy proves that naming the current barcode again leaves the run alone.
      QVERIFY(checks.busy());
      checks.barcodeIs(kOther);
    }
    if (what == QLatin1String("reset")) checks.reset();
    // Nothing tells the checks about this. They have to ask stillShows() when the answer arrives.
    if (what == QLatin1String("closed")) sides.wanted = false;
    // Taken after the reset or change of barcode, which may itself report a change. From here on
    // the late answer must not add one.
    const int before = sides.changes;
    sides.settle(kOnlineSide, QStringLiteral("knows"));
    QVERIFY(!checks.online());
    QVERIFY(sides.given.isEmpty());
    QCOMPARE(sides.changes, before);
    // A failure of a run that is no longer current is no failure either.
    QVERIFY(awaitTask(running));
  }

  void aNewerRunDropsTheOlderOnesLateAnswers() {
    FakeSides sides;
    ProductChecks checks(sides);
    QCoro::Task<bool> first = checks.run(CheckSource::online, kCode);
    // Resets the first run, so the second starts on checks that are no longer busy, while the
    // first stream is still open.
    checks.barcodeIs(kOther);
    QCoro::Task<bool> second = checks.run(CheckSource::community, kOther);
    QCOMPARE(sides.opened.size(), 2);
    // Entry 0 is the online stream of the first run. Its answer arrives while the second run is
    // waiting and must change neither the answers nor the asked sides.
    sides.opened[0].second.give(knowing(QStringLiteral("Old code")));
    sides.opened[0].second.finish();
    QVERIFY(!checks.online());
    QCOMPARE(checks.asked(), QStringList{kCommunitySide});
    QVERIFY(checks.busyIn(kCommunitySide));
    sides.opened[1].second.give(checkerOnly(QStringLiteral("New code")));
    sides.opened[1].second.finish();
    // The outdated run must end too, and with true, although its answer was dropped.
    QVERIFY(awaitTask(first));
    QVERIFY(awaitTask(second));
    QCOMPARE(checks.answerOf(kCommunitySide)->checkerName, std::optional<QString>(QStringLiteral("New code")));
  }

  void aRunWhileBusyDoesNothing() {
    FakeSides sides;
    ProductChecks checks(sides);
    QCoro::Task<bool> first = checks.run(CheckSource::online, kCode);
    QCoro::Task<bool> second = checks.run(CheckSource::both, kCode);
    QVERIFY(second.isReady());
    // True here means "no failure" and not "found": the refused run asked nobody, and the source
    // stays that of the run in progress.
    QVERIFY(awaitTask(second));
    QCOMPARE(sides.opened.size(), 1);
    QCOMPARE(checks.source(), std::optional(CheckSource::online));
    sides.settle(kOnlineSide, QStringLiteral("knows"));
    QVERIFY(awaitTask(first));
  }

  void aRepeatedRunKeepsEarlierAnswersEvenWhenEverySideFails() {
    Reports reports;
    FakeSides sides;
    ProductChecks checks(sides);
    QCoro::Task<bool> first = checks.run(CheckSource::both, kCode);
    sides.settle(kOnlineSide, QStringLiteral("knows"));
    sides.settle(kCommunitySide, QStringLiteral("checker"));
    QVERIFY(awaitTask(first));

    QCoro::Task<bool> again = checks.run(CheckSource::both, kCode);
    // Asked again, but the earlier answers stay on show and nothing is busy.
    QCOMPARE(sides.opened.size(), 4);
    QVERIFY(!checks.busy());
    QVERIFY(checks.online());
    // Entries 2 and 3 are the streams of the repeated run. sink() would return the finished ones
    // of the first run.
    sides.opened[2].second.fail(std::make_exception_ptr(std::runtime_error("offline")));
    sides.opened[3].second.fail(std::make_exception_ptr(std::runtime_error("offline")));
    QVERIFY(!awaitTask(again));
    // The failure is reported by the result alone. Compare a first run whose every side fails,
    // which has no earlier answers to keep and ends with no chip and no source.
    QCOMPARE(checks.chip(), std::optional<QString>(QStringLiteral("Found in 2 catalogues")));

    // Another source for the same code starts from empty.
    QCoro::Task<bool> online = checks.run(CheckSource::online, kCode);
    QCOMPARE(checks.asked(), QStringList{kOnlineSide});
    QVERIFY(!checks.answerOf(kCommunitySide));
    QVERIFY(checks.busyIn(kOnlineSide));
    // Entry 4 is the fifth stream opened. It ends without giving any answer, and that is not a
    // failure: the run still returns true.
    sides.opened[4].second.finish();
    QVERIFY(awaitTask(online));
  }
};

// A QCoreApplication is enough, as nothing here is drawn. The .moc include below is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestProductChecks)
#include "tst_product_checks.moc"
