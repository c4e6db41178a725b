// Reason chips: the grid and the scrolling row, choosing and clearing.
#include <QFontMetricsF>
#include <QQuickItem>
#include <QTest>
#include <QTextLayout>

#include "keelson/theme/pos_color.h"
#include "keelson/widgets/pos_control_looks.h"
#include "keelson/widgets/reason_chips.h"
#include "support/qml_harness.h"

// Checks how reason chips are sized, worded, scrolled and chosen, first through the plain
// functions behind them and then on real items in a QML scene. The scene tests fill the root's
// items and rowItems, find chips by a key made of prefix and value, click them and read what the
// choose handlers gathered in the root's reported list. No handler changes the selection, so a
// chip that took on a new choice by itself would be caught.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {
// A topic of a support request, as an enumeration of its own.
class SupportTopic : public QObject {
  Q_OBJECT
 public:
  enum SupportReason { printer, drawer };
  Q_ENUM(SupportReason)
};

// The words of a chip as the text engine lays them out, line by line, with
// the wrap mode, font and width the chip's text item has.
struct LaidOutLine {
  QString text;
  double width;
};
// Only direct children of the chip are looked at, and the last text item found wins. A chip
// without one gives an empty list, so callers check for that before reading lines.
QList<LaidOutLine> chipLines(QQuickItem* chip) {
  QQuickItem* words = nullptr;
  for (QQuickItem* child : chip->childItems())
    if (child->inherits("QQuickText")) words = child;
  if (!words) return {};
  const QString text = words->property("text").toString();
  QTextLayout layout(text, words->property("font").value<QFont>());
  QTextOption option;
  // The text item's wrap modes carry the text engine's own values.
  option.setWrapMode(static_cast<QTextOption::WrapMode>(words->property("wrapMode").toInt()));
  layout.setTextOption(option);
  QList<LaidOutLine> lines;
  layout.beginLayout();
  // A line has no text range until its width is set, so setLineWidth comes before textStart and
  // textLength are read and before the next createLine. When the text is used up createLine
  // returns an invalid line, which ends the loop.
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(words->width());
    lines.append({text.mid(line.textStart(), line.textLength()), line.naturalTextWidth()});
  }
  layout.endLayout();
  return lines;
}

// Values count up from r1 and never repeat, while labels start again after ten: an eleventh item
// would be r11, labelled Damaged. The long label must stay third, because the scrolling test
// measures void-reason-r3.
QVariantList reasons(int count) {
  static const QStringList labels{"Damaged",     "Out of date",    "Customer changed their mind",
                                  "Wrong item",  "Faulty",         "Gift",
                                  "Price match", "Duplicate scan", "Too many",
                                  "Other"};
  QVariantList items;
  for (int i = 0; i < count; ++i)
    items.append(QVariantMap{{"value", QStringLiteral("r%1").arg(i + 1)}, {"label", labels[i % labels.size()]}});
  return items;
}

// The chosen chip is r2 in the first grid and r1 in the row, so clicking those tests clearing. The
// loose grid sets no width and so gets the unbounded chip width. Reports from the first grid and
// the row go into one list, in click order.
const QByteArray kChips = R"(
import QtQuick
import Vantrel
Rectangle { id: root; width: 760; height: 420; color: PosColor.surface
  property var items: []
  property var rowItems: []
  property var selected: "r2"
  property var reported: []
  Column { x: 24; y: 24; spacing: 24
    PosReasonChipGrid { objectName: "grid"; width: 500; columns: 4; chipHeight: 64; keyPrefix: "refund-reason"
      items: root.items; selected: root.selected; disabledValues: ["r4"]; selectedColor: PosColor.alert
      choose: (value) => { root.reported = root.reported.concat([value]) } }
    PosReasonChipGrid { objectName: "loose-grid"; columns: 2; keyPrefix: "role"; items: root.items.slice(0, 2)
      choose: (value) => {} }
    PosReasonChips { objectName: "row"; width: 700; keyPrefix: "void-reason"; items: root.rowItems
      selected: "r1"; choose: (value) => { root.reported = root.reported.concat([value]) } }
  }
})";
}  // namespace

class TestReasonChips : public QObject {
  Q_OBJECT
 private slots:
  void tappingTheChosenChipClearsIt_data() {
    QTest::addColumn<QVariant>("selected");
    QTest::addColumn<QVariant>("tapped");
    QTest::addColumn<QVariant>("choice");
    QTest::newRow("the chosen one clears") << QVariant("damaged") << QVariant("damaged") << QVariant();
    QTest::newRow("another is chosen") << QVariant("damaged") << QVariant("faulty") << QVariant("faulty");
    QTest::newRow("nothing chosen yet") << QVariant() << QVariant("faulty") << QVariant("faulty");
  }
  void tappingTheChosenChipClearsIt() {
    QFETCH(QVariant, selected);
    QFETCH(QVariant, tapped);
    QFETCH(QVariant, choice);
    QCOMPARE(reasonChipChoice(selected, tapped), choice);
  }

  void gridChipsShareTheWidth_data() {
    QTest::addColumn<std::optional<double>>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("chipWidth");
    // The expected widths fit gaps of 12: (500 - 36) / 4 = 116. Without a width they fit 200
    // pixels a column, less the same gaps: (400 - 12) / 2 = 194 and (600 - 24) / 3 = 192.
    QTest::newRow("4 columns in 500") << std::optional(500.0) << 4 << 116;
    QTest::newRow("1 column is the full width") << std::optional(333.0) << 1 << 333;
    QTest::newRow("unbounded, 2 columns") << std::optional<double>() << 2 << 194;
    QTest::newRow("not a number is unbounded") << std::optional(qQNaN()) << 3 << 192;
  }
  void gridChipsShareTheWidth() {
    QFETCH(std::optional<double>, width);
    QFETCH(int, columns);
    QFETCH(int, chipWidth);
    QCOMPARE(reasonGridChipWidth(width, columns), chipWidth);
  }

  void rowKnowsWhichWayItCanScroll_data() {
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("maxOffset");
    QTest::addColumn<bool>("left");
    QTest::addColumn<bool>("right");
    QTest::newRow("all chips fit") << 0.0 << 0.0 << false << false;
    QTest::newRow("at the start") << 0.0 << 400.0 << false << true;
    // An offset has to be more than a pixel from an end before the arrow towards it comes on: 1
    // counts as the start, and 399 of 400 as the end.
    QTest::newRow("within a pixel of the start") << 1.0 << 400.0 << false << true;
    QTest::newRow("in the middle") << 200.0 << 400.0 << true << true;
    QTest::newRow("within a pixel of the end") << 399.0 << 400.0 << true << false;
  }
  void rowKnowsWhichWayItCanScroll() {
    QFETCH(double, offset);
    QFETCH(double, maxOffset);
    QFETCH(bool, left);
    QFETCH(bool, right);
    QCOMPARE(reasonRowCanScrollLeft(offset), left);
    QCOMPARE(reasonRowCanScrollRight(offset, maxOffset), right);
  }

  void rowArrowsMoveAStepWithinTheEnds() {
    // A step is 230 pixels, held between 0 and the greatest offset: 230 + 230 = 460 stops at 400,
    // and 100 - 230 = -130 stops at 0.
    QCOMPARE(reasonRowScrollTarget(0, 400, true), 230.0);
    QCOMPARE(reasonRowScrollTarget(230, 400, true), 400.0);
    QCOMPARE(reasonRowScrollTarget(100, 400, false), 0.0);
    // The fade is a share of the row's width. These values fit a fade of 28 pixels: 28 / 560 =
    // 0.05, while 28 / 40 = 0.7 is held to 0.5, half the row. A width of 0 must give 0 and not a
    // division by zero.
    QCOMPARE(reasonRowFade(560), 0.05);
    QCOMPARE(reasonRowFade(40), 0.5);
    QCOMPARE(reasonRowFade(0), 0.0);
  }

  void chipKeysNameTheirValue() {
    QCOMPARE(repeatedKey(QStringLiteral("refund-reason"), QStringLiteral("damaged")),
             QStringLiteral("refund-reason-damaged"));
    // An enumerator is written after its enumeration's name, without the class around it. Q_ENUM
    // is what makes both names available at run time.
    QCOMPARE(repeatedKey(QStringLiteral("support-reason"), QVariant::fromValue(SupportTopic::printer)),
             QStringLiteral("support-reason-SupportReason.printer"));
  }

  void gridReportsChoicesAndKeepsNoneOfItsOwn() {
    QmlHarness harness;
    QVERIFY2(harness.load(kChips, {{"items", reasons(6)}, {"rowItems", reasons(3)}}, QSize(760, 420)),
             qPrintable(harness.errors()));
    QQuickItem* chosen = harness.find(QStringLiteral("refund-reason-r2"));
    QQuickItem* other = harness.find(QStringLiteral("refund-reason-r5"));
    QQuickItem* disabled = harness.find(QStringLiteral("refund-reason-r4"));
    QCOMPARE(chosen->width(), 116.0);
    QCOMPARE(other->width(), 116.0);  // the wrapped last row keeps the width
    QCOMPARE(other->x(), 0.0);
    QCOMPARE(chosen->property("color").value<QColor>(), PosColor::alert.color());
    QCOMPARE(harness.find(QStringLiteral("role-r1"))->width(), 194.0);

    harness.click(chosen);
    harness.click(other);
    harness.click(disabled);
    // Clicking r2, already chosen, reports an empty value, r5 reports itself and the disabled r4
    // adds nothing, so three clicks leave two entries.
    QCOMPARE(harness.root()->property("reported").toList(), (QVariantList{QVariant(), QStringLiteral("r5")}));
    // The caller has not rebuilt the grid, so the choice shown is unchanged.
    QCOMPARE(chosen->property("selected").toBool(), true);
    QCOMPARE(other->property("selected").toBool(), false);
    QCOMPARE(disabled->opacity(), 0.45);
    harness.saveScreen(QStringLiteral("reason-chips"));
  }

  void rowWhoseChipsFitHasBothArrowsOff() {
    QmlHarness harness;
    QVERIFY2(harness.load(kChips, {{"items", reasons(4)}, {"rowItems", reasons(2)}}, QSize(760, 420)),
             qPrintable(harness.errors()));
    harness.saveScreen(QStringLiteral("reason-chips-row-fits"));
    QQuickItem* row = harness.find(QStringLiteral("row"));
    QVERIFY(!row->property("canScrollLeft").toBool());
    QVERIFY(!row->property("canScrollRight").toBool());
    harness.click(QStringLiteral("void-reason-r1"));
    QCOMPARE(harness.root()->property("reported").toList(), QVariantList{QVariant()});
  }

  void longWordsShrinkOrAreCutNeverBroken_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("shrunk");
    QTest::newRow("short words stay as they are") << "Out of date"
                                                  << "Out of date" << false;
    QTest::newRow("a long word shrinks the words") << "Damaged packaging"
                                                   << "Damaged packaging" << true;
    QTest::newRow("too long even when small: cut") << "Uncharacteristically"
                                                   << "Uncharacteri\u2026" << true;
  }
  void longWordsShrinkOrAreCutNeverBroken() {
    QFETCH(QString, label);
    QFETCH(QString, shown);
    QFETCH(bool, shrunk);
    QFont font(QStringLiteral("Instrument Sans"));
    font.setPixelSize(19);
    font.setWeight(QFont::DemiBold);
    // 84 is the room for words in a chip of the 500-pixel grid: 116 wide, less 32 of padding. The
    // size may fall from 19 to no less than 13, and a word still too wide is then cut.
    const ReasonChipWords words = reasonChipWords(label, font, 84);
    QCOMPARE(words.size < 19, shrunk);
    QVERIFY(words.size >= 13);
    // Where the cut falls depends on the font's measures, so for a cut label the shown text only
    // picks this branch. The check asks for an ellipsis and fewer characters than the label.
    if (shown.endsWith(QChar(0x2026)))
      QVERIFY2(words.text.endsWith(QChar(0x2026)) && words.text.size() < label.size(), qPrintable(words.text));
    else
      QCOMPARE(words.text, shown);
    // Unbounded: nothing to fit.
    QCOMPARE(reasonChipWords(label, font, 0).text, label);
  }

  void gridChipsWrapBetweenWordsOnly() {
    QVariantList items;
    const QStringList labels{"Damaged",           "Customer changed their mind", "Damaged packaging",
                             "Wrong size bought", "Uncharacteristically",        "Out of date"};
    for (int i = 0; i < labels.size(); ++i)
      items.append(QVariantMap{{"value", QStringLiteral("r%1").arg(i + 1)}, {"label", labels[i]}});
    QmlHarness harness;
    QVERIFY2(harness.load(kChips, {{"items", items}, {"rowItems", reasons(2)}}, QSize(760, 420)),
             qPrintable(harness.errors()));
    harness.saveScreen(QStringLiteral("reason-chips-long-words"));
    for (int i = 0; i < labels.size(); ++i) {
      QQuickItem* chip = harness.find(QStringLiteral("refund-reason-r%1").arg(i + 1));
      QVERIFY(chip);
      const QList<LaidOutLine> lines = chipLines(chip);
      QVERIFY2(!lines.isEmpty(), qPrintable(labels[i]));
      const QString whole = [&] {
        QString text;
        for (const LaidOutLine& line : lines) text += line.text;
        return text;
      }();
      // Here at is the offset in whole where line n starts. The length of line n is added before n
      // goes up; the other way round, the next line's length would be added and the last step
      // would read past the list.
      for (qsizetype at = 0, n = 0; n < lines.size(); at += lines[n].text.size(), ++n) {
        const LaidOutLine& line = lines[n];
        const QString where = labels[i] + QStringLiteral(": line \"") + line.text + QLatin1Char('"');
        // No line starts or ends inside a word, and none runs past the chip.
        QVERIFY2(at == 0 || whole.at(at - 1).isSpace(), qPrintable(where));
        const qsizetype end = at + line.text.size();
        // The end of the text is tested first, since at(end) would be out of range there. For a
        // first line of "Customer " end is 9, and the space at 8 satisfies the check.
        QVERIFY2(end == whole.size() || whole.at(end - 1).isSpace() || whole.at(end).isSpace(), qPrintable(where));
        QVERIFY2(line.width <= chip->width() - 32 + 0.5, qPrintable(where));
      }
      QVERIFY2(lines.size() <= 2, qPrintable(labels[i]));
    }
  }

  void rowOfManyChipsScrollsRight() {
    QmlHarness harness;
    // Eight chips outgrow the row's 700 pixels, so at offset 0 only the right arrow is on. The
    // left one comes on once the click has moved the row, which is polled for below.
    QVERIFY2(harness.load(kChips, {{"items", reasons(4)}, {"rowItems", reasons(8)}}, QSize(760, 420)),
             qPrintable(harness.errors()));
    harness.saveScreen(QStringLiteral("reason-chips-row-scrolls"));
    QQuickItem* row = harness.find(QStringLiteral("row"));
    QVERIFY(!row->property("canScrollLeft").toBool());
    QVERIFY(row->property("canScrollRight").toBool());
    // A long label keeps one line and makes its chip wider than 190.
    QVERIFY(harness.find(QStringLiteral("void-reason-r3"))->width() > 190);
    harness.click(QStringLiteral("void-reason-right"));
    QTRY_VERIFY(row->property("canScrollLeft").toBool());
  }
};

QTEST_MAIN(TestReasonChips)
#include "tst_reason_chips.moc"
