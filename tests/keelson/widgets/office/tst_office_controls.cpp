// Office controls: the clock form of dates, texts cut in the middle, the back
// link, and the support request view that uses them.
#include <QFontMetricsF>
#include <QQuickItem>
#include <QTest>
#include <QTimeZone>

#include "keelson/theme/pos_color.h"
#include "keelson/theme/pos_text.h"
#include "keelson/widgets/office/clock_format.h"
#include "keelson/widgets/office/middle_ellipsis.h"
#include "keelson/widgets/support_under_review.h"
#include "keelson/format/shop_time.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"

namespace {
// Tests the office controls at two levels: the functions behind them are called directly with
// known inputs, then the QML controls are loaded into one scene and driven by a click and a key.
// The scene keeps its state on the root, where backs counts the back link's actions and two models
// feed one support view each. The drawing test changes a model after loading and reads the result
// from the items. The sent-time test switches the shop's time zone first and resets it at its end.
const QByteArray kOffice = R"(
import QtQuick
import Vantrel
Rectangle { id: root; width: 720; height: 640; color: PosColor.surface
  property int backs: 0
  property var queued: SupportUnderReviewModel {}
  property var reviewed: SupportUnderReviewModel { number: 4711 }
  Column { x: 24; y: 16; width: 660; spacing: 12
    BackLinkText { label: "Staff"; action: () => root.backs++ }
    MiddleEllipsisText { objectName: "short-name"; width: 300; text: "Milk 2 pints" }
    MiddleEllipsisText { objectName: "long-name"; width: 200; text: "Semi-skimmed milk 2 pints British Farms" }
    SupportUnderReview { objectName: "queued-view"; width: parent.width; request: root.queued }
    SupportUnderReview { objectName: "reviewed-view"; width: parent.width; request: root.reviewed }
  }
})";

// Both support views contain items with the same names, so a name alone is ambiguous. This returns
// the first match that lies below the named parent, or null if there is none. The parent itself
// must exist, because it is used without a check.
QQuickItem* inside(QmlHarness& harness, const QString& parent, const QString& name) {
  for (QQuickItem* item : harness.findAll(name)) {
    if (harness.find(parent)->isAncestorOf(item)) return item;
  }
  return nullptr;
}
}  // namespace

class TestOfficeControls : public QObject {
  Q_OBJECT
 private slots:
  void cutKeepsBothEnds_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("cut");
    const QString milk = QStringLiteral("Semi-skimmed milk 2 pints");
    QTest::newRow("ten") << milk << 10 << QStringLiteral("Semi-…pints");
    // Eleven kept characters split into six for the head, "Semi-s", and five for the tail,
    // "pints". The mark is not counted.
    QTest::newRow("eleven gives the head the extra") << milk << 11 << QStringLiteral("Semi-s…pints");
    QTest::newRow("none is the mark alone") << milk << 0 << QStringLiteral("…");
    // Five splits into "ab " and "ef"; the space next to the mark then goes, so only four
    // characters remain.
    QTest::newRow("spaces at the cut are dropped") << QStringLiteral("ab cd ef") << 5 << QStringLiteral("ab…ef");
    QTest::newRow("as many as the text: unchanged") << QStringLiteral("abc") << 3 << QStringLiteral("abc");
    QTest::newRow("more than the text: unchanged") << QStringLiteral("abc") << 9 << QStringLiteral("abc");
    // Each flag is two code points, a family emoji seven, an accented letter two.
    QTest::newRow("flags never split") << QStringLiteral("🇬🇧🇫🇷🇩🇪🇮🇪") << 2 << QStringLiteral("🇬🇧…🇮🇪");
    // Three means two at the head, the emoji and a space, and one emoji at the tail. The space is
    // dropped afterwards.
    QTest::newRow("joined emoji kept whole") << QStringLiteral("👨‍👩‍👧 tea 👨‍👩‍👧") << 3
                                             << QStringLiteral("👨‍👩‍👧…👨‍👩‍👧");
    QTest::newRow("combining accents kept with their letter")
        << QStringLiteral("e\u0301te\u0301 cafe\u0301") << 3 << QStringLiteral("e\u0301t…e\u0301");
  }
  void cutKeepsBothEnds() {
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(QString, cut);
    QCOMPARE(middleEllipsisCut(text, n), cut);
  }

  void fitKeepsTheMostThatFits() {
    const QFont font = PosText::body().font();
    const QFontMetricsF metrics(font);
    const QString text = QStringLiteral("Semi-skimmed milk 2 pints");
    // A negative width means no limit, so the text comes back whole.
    QCOMPARE(middleEllipsisFit(text, font, -1), text);
    // A text exactly as wide as the space still fits; the limit is inclusive.
    QCOMPARE(middleEllipsisFit(text, font, metrics.horizontalAdvance(text)), text);
    // The limit is measured from a known cut in the same font, so the expectation holds whatever
    // font the machine supplies.
    const double width = metrics.horizontalAdvance(QStringLiteral("Semi-s…pints"));
    QCOMPARE(middleEllipsisFit(text, font, width), QStringLiteral("Semi-s…pints"));
    // One pixel is too narrow even for the mark, yet the mark is still returned, never an empty
    // text.
    QCOMPARE(middleEllipsisFit(text, font, 1), QStringLiteral("…"));
  }

  void clockFormIsDayMonthYearAndTime() {
    // The day has no leading zero but the hour does: 5 March at 9:07 gives "5 Mar" and "09:07".
    // The locale is passed in so that the machine's own settings do not matter.
    const QDateTime at(QDate(2026, 3, 5), QTime(9, 7), QTimeZone("Europe/London"));
    QCOMPARE(withClock(at, QLocale(QLocale::English, QLocale::UnitedKingdom)), QStringLiteral("5 Mar 2026, 09:07"));
    const QDateTime evening(QDate(2025, 11, 23), QTime(21, 45), QTimeZone("Europe/London"));
    QCOMPARE(withClock(evening, QLocale(QLocale::English, QLocale::UnitedKingdom)),
             QStringLiteral("23 Nov 2025, 21:45"));
  }

  void supportViewSaysWhereTheRequestIs_data() {
    QTest::addColumn<std::optional<qint64>>("number");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("showsSent");
    QTest::addColumn<QString>("numberText");
    QTest::newRow("queued") << std::optional<qint64>() << false << "cloud_off" << false << "";
    // The number alone decides whether a request counts as queued. A time without a number changes
    // neither the icon nor the sentence, and is not shown.
    QTest::newRow("queued with a time still queued") << std::optional<qint64>() << true << "cloud_off" << false << "";
    QTest::newRow("with the team") << std::optional<qint64>(4711) << true << "schedule" << true << "4711";
    QTest::newRow("with the team, time unknown")
        << std::optional<qint64>(4711) << false << "schedule" << false << "4711";
  }
  void supportViewSaysWhereTheRequestIs() {
    QFETCH(std::optional<qint64>, number);
    QFETCH(bool, sent);
    QFETCH(QString, icon);
    QFETCH(bool, showsSent);
    QFETCH(QString, numberText);
    SupportRequest request{number, {}, {}};
    if (sent) request.sentAt = parseIso(QStringLiteral("2026-03-05T09:07:00Z"));
    QCOMPARE(supportReviewIcon(request), icon);
    QCOMPARE(supportReviewSentence(request),
             number ? QStringLiteral("Your request is being reviewed by our team. We’ll contact you soon.")
                    : QStringLiteral("We’ll send your request when the till is back online."));
    QCOMPARE(supportSentText(request).has_value(), showsSent);
    // An absent number text is turned into an empty string to match the rows that expect "".
    QCOMPARE(supportNumberText(request).value_or(QString()), numberText);
  }

  void supportSentTimeIsOnTheShopClock() {
    // The zone change is a task, so it has to finish before the text is formatted. Colombo is 5:30
    // ahead of UTC, which turns 09:07 into 14:37.
    awaitTask(useTimeZone(QStringLiteral("Asia/Colombo")));
    SupportRequest request{4711, parseIso(QStringLiteral("2026-03-05T09:07:00Z")), {}};
    QCOMPARE(supportSentText(request), QString(withClock(QDateTime(QDate(2026, 3, 5), QTime(14, 37)), QLocale())));
    resetShopTimeForTests();
  }

  void officeControlsDraw() {
    QmlHarness harness;
    QVERIFY2(harness.load(kOffice, {}, QSize(720, 640)), qPrintable(harness.errors()));
    auto* reviewed = harness.root()->property("reviewed").value<SupportUnderReviewModel*>();
    QVERIFY(reviewed);
    // The model had only a number when the scene loaded. Setting the time now also shows that the
    // view follows later changes, since its sent time must be visible below.
    reviewed->setSentAt(QDateTime(QDate(2026, 3, 5), QTime(9, 7), QTimeZone("Europe/London")));
    harness.saveScreen(QStringLiteral("office-controls"));

    QCOMPARE(harness.find(QStringLiteral("short-name"))->property("shown").toString(), QStringLiteral("Milk 2 pints"));
    QVERIFY(!harness.find(QStringLiteral("short-name"))->property("cut").toBool());
    const QString cut = harness.find(QStringLiteral("long-name"))->property("shown").toString();
    QVERIFY(cut.contains(QStringLiteral("…")));
    // Where the cut falls depends on the font, so only the mark and both ends are checked.
    QVERIFY(cut.startsWith(QStringLiteral("Semi")) && cut.endsWith(QStringLiteral("Farms")));

    // Hidden items still exist in the queued view, so the lookup finds them and only their
    // visibility differs.
    QVERIFY(!inside(harness, "queued-view", "support-sent-at")->isVisible());
    QVERIFY(!inside(harness, "queued-view", "support-number")->isVisible());
    QVERIFY(inside(harness, "reviewed-view", "support-sent-at")->isVisible());
    QCOMPARE(inside(harness, "reviewed-view", "support-number-value")->property("text").toString(),
             QStringLiteral("4711"));

    QQuickItem* back = harness.find(QStringLiteral("back-link"));
    QCOMPARE(back->height(), 40.0);
    QCOMPARE(harness.find(QStringLiteral("back-link-label"))->property("color").value<QColor>(),
             PosColor::muted.color());
    harness.click(back);
    QCOMPARE(harness.root()->property("backs").toInt(), 1);
    // Focus turns the label from muted to ink and shows the underline. It is also needed for the
    // Return key below to reach the link.
    back->forceActiveFocus();
    QCOMPARE(harness.find(QStringLiteral("back-link-label"))->property("color").value<QColor>(), PosColor::ink.color());
    QVERIFY(harness.find(QStringLiteral("back-link-underline"))->isVisible());
    harness.key(Qt::Key_Return);
    QCOMPARE(harness.root()->property("backs").toInt(), 2);
  }
};

// Font metrics and Qt Quick items need a GUI application, which this macro creates when the GUI
// module is in use.
QTEST_MAIN(TestOfficeControls)
#include "tst_office_controls.moc"
