// Keeping, ordering and numbering the report's sections, the line that points
// staff at the sections needing a look, and fitting lines to the paper.
#include <QTest>

#include "keelson/shift_report/report_sections.h"

using namespace ShiftReport;

namespace {

// A small report as it stands before _keepSections works on it. The marks and the attention place
// are indexes into the lines, so nothing may be added or removed between build() and that call.
struct Built {
  ReceiptLines lines;
  // In build order, which is also the printed order when no other order is given.
  QList<SectionMark> marks;
  // Stays empty when "glance" is not built, as there is then nowhere to put the attention line.
  std::optional<qsizetype> attentionAt;
};

// A header line, then per key a three-line heading and one body line; the
// attention line's place is a blank line at the end of "glance".
Built build(const QStringList& keys) {
  Built built;
  built.lines.append(ReceiptLine("HEADER"));
  for (const QString& key : keys) {
    // Noted before the heading is added, so the mark points at the section's first rule. HEADER
    // takes index 0 and belongs to no section, so the first mark is 1.
    built.marks.append({key, built.lines.size()});
    built.lines.append(ReceiptLine(QString(42, u'=')));
    // The 0 holds the place of the number. The real one is known only after sections have been
    // dropped and reordered.
    built.lines.append(ReceiptLine("0. " + key.toUpper(), {.bold = true}));
    built.lines.append(ReceiptLine(QString(42, u'=')));
    built.lines.append(ReceiptLine("body of " + key));
    if (key == "glance") {
      // The index of the blank line itself. With "glance" built first it is 5, after HEADER and
      // four section lines.
      built.attentionAt = built.lines.size();
      built.lines.append(ReceiptLine());
    }
  }
  return built;
}

// The numbered titles in printed order.
QStringList titles(const ReceiptLines& lines) {
  // Works because nothing else in the built lines starts with a digit. The empty check has to come
  // first, since an empty text has no character 0.
  QStringList out;
  for (const ReceiptLine& line : lines) {
    if (!line.text().isEmpty() && line.text().at(0).isDigit()) out.append(line.text());
  }
  return out;
}

// Gives an empty text when there is no attention line, which the data rows expect as "".
QString attentionText(const ReceiptLines& lines) {
  for (const ReceiptLine& line : lines) {
    if (line.text().startsWith("Please check")) return line.text();
  }
  return {};
}

// The positions matter to the attention cases: cash is 4th and till_checks 7th when nothing is
// dropped or moved.
const QStringList kBuilt{"glance", "tills", "sold", "cash", "loss_prevention", "prices_typed", "till_checks"};

}  // namespace

// The cases use invented sections with one body line each, so that only keeping, ordering,
// numbering and fitting are tested and not what a real section prints. _keepSections changes the
// lines in place, so every data row builds its own.
class TestReportSections : public QObject {
  Q_OBJECT
 private slots:
  void sectionsAreKeptOrderedAndNumbered_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("dropped");
    // No value means the default order. A list moves the named sections to the front in the order
    // given.
    QTest::addColumn<std::optional<QStringList>>("order");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("default order") << QStringList{"glance", "sold", "cash", "till_checks"} << QStringList{}
                                   << std::optional<QStringList>{}
                                   << QStringList{"1. GLANCE", "2. SOLD", "3. CASH", "4. TILL_CHECKS"};
    QTest::newRow("left out takes no number")
        << QStringList{"glance", "sold", "cash", "till_checks"} << QStringList{"sold"} << std::optional<QStringList>{}
        << QStringList{"1. GLANCE", "2. CASH", "3. TILL_CHECKS"};
    QTest::newRow("cash first") << QStringList{"glance", "sold", "cash"} << QStringList{}
                                << std::optional<QStringList>{{"cash", "glance", "sold"}}
                                << QStringList{"1. CASH", "2. GLANCE", "3. SOLD"};
    // The order names neither tills nor prices_typed. They are still not treated as unlisted:
    // tills goes right after glance and prices_typed right after loss_prevention. Cash has no such
    // neighbour and comes last.
    QTest::newRow("tills and typed prices follow their neighbours")
        << kBuilt << QStringList{} << std::optional<QStringList>{{"till_checks", "loss_prevention", "glance", "sold"}}
        << QStringList{"1. TILL_CHECKS", "2. LOSS_PREVENTION", "3. PRICES_TYPED", "4. GLANCE", "5. TILLS", "6. SOLD",
                       "7. CASH"};
    // A key in the order that was never built is passed over and uses up no number.
    QTest::newRow("unlisted keys last in build order")
        << QStringList{"glance", "hourly", "sold", "vat"} << QStringList{}
        << std::optional<QStringList>{{"sold", "nothing_here"}}
        << QStringList{"1. SOLD", "2. GLANCE", "3. HOURLY", "4. VAT"};
  }

  void sectionsAreKeptOrderedAndNumbered() {
    QFETCH(QStringList, keys);
    QFETCH(QStringList, dropped);
    QFETCH(std::optional<QStringList>, order);
    QFETCH(QStringList, expected);
    Built built = build(keys);
    _keepSections(
        built.lines, built.marks, [&](const QString& key) { return !dropped.contains(key); }, {}, built.attentionAt,
        order);
    QCOMPARE(titles(built.lines), expected);
    QCOMPARE(built.lines.first().text(), QStringLiteral("HEADER"));
    // Each section keeps its own body right after its heading.
    for (const QString& title : expected) {
      // Turns the printed title back into its key, so "2. CASH" looks for "body of cash".
      const QString key = title.mid(title.indexOf(u' ') + 1).toLower();
      // The titles were compared above and a mismatch ends the case there, so the search is sure
      // to find the line.
      const auto at = std::find_if(built.lines.begin(), built.lines.end(),
                                   [&](const ReceiptLine& line) { return line.text() == title; });
      // Two lines on from the title, past the closing rule, is the first body line.
      QCOMPARE((at + 2)->text(), "body of " + key);
      QVERIFY(at->bold());
      QCOMPARE(at->align(), ReceiptAlign::left);
    }
  }

  // The numbers named are the printed ones, so they must be worked out after dropping and
  // ordering. With cash left out, till_checks moves up from 7 to 6, and a section that is not
  // printed is not mentioned.
  void attentionLine_data() {
    QTest::addColumn<QSet<QString>>("attention");
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<std::optional<QStringList>>("order");
    QTest::addColumn<QString>("expected");
    QTest::newRow("both") << QSet<QString>{"cash", "till_checks"} << QStringList{} << std::optional<QStringList>{}
                          << "Please check sections 4 and 7.";
    QTest::newRow("cash first in the order")
        << QSet<QString>{"cash"} << QStringList{} << std::optional<QStringList>{{"cash"}} << "Please check section 1.";
    QTest::newRow("cash left out") << QSet<QString>{"cash", "till_checks"} << QStringList{"cash"}
                                   << std::optional<QStringList>{} << "Please check section 6.";
    QTest::newRow("neither kept") << QSet<QString>{"cash", "till_checks"} << QStringList{"cash", "till_checks"}
                                  << std::optional<QStringList>{} << "";
    QTest::newRow("nothing needs a look") << QSet<QString>{} << QStringList{} << std::optional<QStringList>{} << "";
    // Cash is kept and needs a look, but the line is printed inside glance, so it goes when glance
    // goes.
    QTest::newRow("glance left out") << QSet<QString>{"cash"} << QStringList{"glance"} << std::optional<QStringList>{}
                                     << "";
  }

  void attentionLine() {
    QFETCH(QSet<QString>, attention);
    QFETCH(QStringList, dropped);
    QFETCH(std::optional<QStringList>, order);
    QFETCH(QString, expected);
    Built built = build(kBuilt);
    const qsizetype before = built.lines.size();
    qsizetype droppedLines = 0;
    for (const SectionMark& mark : built.marks) {
      // Glance has one line more than the others, the blank that holds the attention line's place.
      if (dropped.contains(mark.key)) droppedLines += mark.key == "glance" ? 5 : 4;
    }
    _keepSections(
        built.lines, built.marks, [&](const QString& key) { return !dropped.contains(key); }, attention,
        built.attentionAt, order);
    QCOMPARE(attentionText(built.lines), expected);
    // The place is filled in or removed, never left blank.
    const bool glanceKept = !dropped.contains("glance");
    // All seven sections make 30 lines. With cash and till_checks dropped, 8 lines go and the
    // unused blank goes too, leaving 21. With glance dropped the blank is already among its 5
    // lines, so it must not be taken off twice and 25 remain.
    QCOMPARE(built.lines.size(), before - droppedLines - (glanceKept && expected.isEmpty() ? 1 : 0));
    if (!expected.isEmpty()) {
      const auto at = std::find_if(built.lines.begin(), built.lines.end(),
                                   [&](const ReceiptLine& line) { return line.text() == expected; });
      QVERIFY(!at->bold());
      QCOMPARE(at->align(), ReceiptAlign::left);
    }
  }

  // Large print fits half the columns, 42 to 21 and 32 to 16. Small print fits a third more,
  // rounded down: 42 to 56, and 32 to 42 rather than 42.67.
  void fitToPaper_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<ReceiptSize>("size");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("fitted");
    QTest::newRow("42 normal fits") << 42 << ReceiptSize::normal << 42 << 42;
    QTest::newRow("42 normal over") << 42 << ReceiptSize::normal << 43 << 42;
    QTest::newRow("42 large") << 42 << ReceiptSize::large << 43 << 21;
    QTest::newRow("42 small fits") << 42 << ReceiptSize::small << 56 << 56;
    QTest::newRow("42 small over") << 42 << ReceiptSize::small << 57 << 56;
    QTest::newRow("32 normal") << 32 << ReceiptSize::normal << 42 << 32;
    QTest::newRow("32 large") << 32 << ReceiptSize::large << 20 << 16;
    QTest::newRow("32 small") << 32 << ReceiptSize::small << 43 << 42;
  }

  void fitToPaper() {
    QFETCH(int, width);
    QFETCH(ReceiptSize, size);
    QFETCH(int, length);
    QFETCH(int, fitted);
    QString text;
    // Running through the alphabet makes the two ends of the text differ, so a cut at the wrong
    // place shows. A row of one letter would hide it.
    for (int i = 0; i < length; ++i) text += QChar(u'a' + i % 26);
    // The first line carries every style so that the checks below can see that cutting replaces
    // the text alone. The logo and the QR code hold more characters than the paper has columns,
    // but theirs is data and not print, and cutting it would break them.
    const ReceiptLines lines{
        ReceiptLine(text, {.bold = true, .center = true, .size = size, .part = ReceiptPart::address}),
        ReceiptLine::logo("https://example.test/" + QString(80, u'x')),
        ReceiptLine::qr(QString(90, u'q'), ReceiptAlign::center)};
    const ReceiptLines result = ShiftReport::fitToPaper(lines, width);
    QCOMPARE(result.at(0).text().size(), fitted);
    if (fitted < length) {
      QCOMPARE(result.at(0).text(), middleCut(text, fitted));
      QVERIFY(result.at(0).text().contains(".."));
    }
    QVERIFY(result.at(0).bold());
    QCOMPARE(result.at(0).align(), ReceiptAlign::center);
    QCOMPARE(result.at(0).size(), size);
    QCOMPARE(result.at(0).part(), std::optional(ReceiptPart::address));
    QCOMPARE(result.mid(1), lines.mid(1));
    // Fitting a second time must change nothing, so lines that were already fitted can be passed
    // through again.
    QCOMPARE(ShiftReport::fitToPaper(result, width), result);
  }
};

// The same setup as the other test programs: a main without a GUI, and the moc output included
// because the class lives in this source file.
QTEST_GUILESS_MAIN(TestReportSections)
#include "tst_report_sections.moc"
