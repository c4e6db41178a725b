// Laying a receipt document out on paper: word wrapping and two-column rows,
// which parts print for a sale, a refund and a voided sale, rules between
// blocks, item names cut to keep their amounts, the discount and total rows,
// the two receipt formats, copy and void marks, and outside text that can
// never carry a printer command onto the paper.
#include <QTest>

#include <chrono>

#include <qcoro/qcorotask.h>

#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "keelson/receipt/receipt_renderer.h"

using namespace std::chrono;

namespace {

// Builds the instant from a UTC date and time. The tests use November and December dates, when
// London is on UTC, so the same figures are also the shop's local time.
Instant at(int y, unsigned m, unsigned d, int hh = 12, int mm = 0) {
  return Instant{sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm}};
}

QStringList textsOf(const ReceiptLines& lines) {
  QStringList texts;
  for (const ReceiptLine& line : lines) texts.append(line.text());
  return texts;
}

// Lists each part once, in the order it first prints. Lines that belong to no part are passed
// over.
QList<ReceiptPart> partsPrinted(const ReceiptLines& lines) {
  QList<ReceiptPart> parts;
  for (const ReceiptLine& line : lines) {
    if (line.part() && !parts.contains(*line.part())) parts.append(*line.part());
  }
  return parts;
}

// Searches line by line, so a phrase that wraps onto a second line is not found. Matching is
// case-sensitive.
bool hasText(const ReceiptLines& lines, const QString& needle) {
  for (const ReceiptLine& line : lines) {
    if (line.text().contains(needle)) return true;
  }
  return false;
}

// Switches on the whole layout, whatever the defaults are, so that a part missing from the paper
// is missing because of the document and not the design.
ReceiptDesign everyPartShown(int paperWidth = 80) {
  ReceiptDesign design;
  design.paperWidth = paperWidth;
  design.logoUrl = QStringLiteral("https://example.test/logo.png");
  for (ReceiptLayoutPart& part : design.layout) part.show = true;
  return design;
}

// Fills in every detail the layout can ask for; tests that need one missing or changed alter their
// own copy.
ReceiptShop shop() {
  return ReceiptShop{.name = "Harbour Stores",
                     .legalName = "Harbour Stores Ltd",
                     .address = "12 Quay Street, Anytown",
                     .phone = "01234 567890",
                     .vatNumber = "GB123456789",
                     .companyNumber = "01234567",
                     .email = "hello@example.test",
                     .website = "example.test",
                     .openingHours = "Opening hours\nMon - Sat: 9am - 5pm",
                     .refundDays = 28};
}

// The figures agree with each other: 500 paid less 250 change is the total of 250, and the VAT in
// 250 gross at 20% is 250 x 20 / 120 = 41.67, rounded to 42. The reason is set even on a sale,
// which shows that the kind of document, not an empty field, keeps it off the paper.
ReceiptDoc saleDocument(Instant time = at(2026, 12, 5)) {
  return ReceiptDoc{.number = "T1-000042",
                    .time = time,
                    .tillNumber = 1,
                    .cashier = "Priya",
                    .staffNumber = 7,
                    .reason = "Wrong size",
                    .items = {ReceiptItem{.name = "Tea bags", .amountPence = 250, .quantity = 1}},
                    .subtotalPence = 250,
                    .totalPence = 250,
                    .savingsPence = 50,
                    .payments = {ReceiptPayment{.label = "Cash", .amountPence = 500, .changePence = 250}},
                    .vat = {ReceiptVat{.rate = 20, .grossPence = 250, .vatPence = 42}},
                    .vatPence = 42,
                    .receiptUrl = "https://example.test/r/abc"};
}

// Starts from the sale and changes what differs: a link to the original receipt, no savings, no
// web link, and a payment without change because money goes out.
ReceiptDoc refundDocument(Instant time = at(2026, 12, 5)) {
  ReceiptDoc doc = saleDocument(time);
  doc.refund = true;
  doc.number = "R1-000007";
  doc.originalReceipt = "T1-000042";
  doc.savingsPence = 0;
  doc.receiptUrl = std::nullopt;
  doc.payments = {ReceiptPayment{.label = "To cash", .amountPence = 250}};
  return doc;
}

// A sale abandoned before payment: it has no receipt number, payments or VAT, so the parts that
// print those have nothing to show.
ReceiptDoc voidSaleDocument() {
  ReceiptDoc doc = saleDocument();
  doc.number.clear();
  doc.voidSale = true;
  doc.approvedBy = "Sam";
  doc.payments.clear();
  doc.vat.clear();
  doc.savingsPence = 0;
  return doc;
}

}  // namespace

class TestReceiptRenderer : public QObject {
  Q_OBJECT
 private slots:
  // Must run before anything is rendered, since receipt times are shown in the shop's zone.
  void initTestCase() { QCoro::waitFor(useTimeZone("Europe/London")); }
  // The currency is shared by the whole process. Without this reset before each test, the euro
  // test would leave its symbol behind for those after it, which expect pounds.
  void init() { resetCurrencyForTests(); }

  void wrapping_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("fits") << "Thank you" << 10 << QStringList{"Thank you"};
    // Seven characters in a width of seven: the limit itself still fits.
    QTest::newRow("exactly the width") << "abc def" << 7 << QStringList{"abc def"};
    QTest::newRow("breaks between words")
        << "Thank you for shopping" << 10 << QStringList{"Thank you", "for", "shopping"};
    // "a b" fills the three columns, so "c" moves down. Tabs, newlines and repeated spaces each
    // count as a single break.
    QTest::newRow("white space runs are one break") << "a \t  b\n c" << 3 << QStringList{"a b", "c"};
    // The ten letters are cut every four, leaving "ij"; "ij xy" would need five columns, so "xy"
    // starts a new line.
    QTest::newRow("long word is cut") << "abcdefghij xy" << 4 << QStringList{"abcd", "efgh", "ij", "xy"};
    // The remainder of a cut word is an ordinary line start: "fg hi" is exactly five characters,
    // so the next word joins it.
    QTest::newRow("cut word takes the next") << "abcdefg hi" << 5 << QStringList{"abcde", "fg hi"};
    // Blank text gives no lines at all, not one empty line.
    QTest::newRow("nothing") << "   " << 5 << QStringList{};
  }
  void wrapping() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QStringList, lines);
    QCOMPARE(wrapText(text, width), lines);
  }

  // The indent counts towards the width: two spaces and "one two" make nine, so "three" wraps and
  // gets the same two spaces.
  void indentIsKeptOnEveryLine() { QCOMPARE(indentText("  one two three", 9), QStringList({"  one two", "  three"})); }

  void twoColumns_data() {
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("lines");
    // Three letters and four digits' worth of amount leave five spaces in twelve columns, so the
    // amount ends at the right edge.
    QTest::newRow("one line") << "Tea"
                              << "2.50" << 12 << QStringList{"Tea     2.50"};
    // The tightest fit: 7 + 1 + 4 = 12, with a single space kept between name and amount.
    QTest::newRow("left fills the room") << "Teabags"
                                         << "2.50" << 12 << QStringList{"Teabags 2.50"};
    // The left text wraps at the full width of twelve, and only its last line shares the row with
    // the amount: "bags", four spaces, "2.50".
    QTest::newRow("amount on the last wrapped line") << "Large tea bags"
                                                     << "2.50" << 12 << QStringList{"Large tea", "bags    2.50"};
    // "teabagss" has eight characters, and 8 + 1 + 4 = 13 is one too many, so the amount drops to
    // a right-aligned line of its own.
    QTest::newRow("amount on its own line") << "Large teabagss"
                                            << "2.50" << 12 << QStringList{"Large", "teabagss", "        2.50"};
    // The wrapped line keeps its indent and still has room for the amount: 5 + 4 + 5 = 14.
    QTest::newRow("indented wrap") << "  Buy one get one"
                                   << "-1.00" << 14 << QStringList{"  Buy one get", "  one    -1.00"};
  }
  void twoColumns() {
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(int, width);
    QFETCH(QStringList, lines);
    const QStringList result = columnsText(left, right, width);
    QCOMPARE(result, lines);
    for (const QString& line : result) QVERIFY(line.size() <= width);
  }

  void partsPrintedByKindOfDocument_data() {
    QTest::addColumn<ReceiptDoc>("doc");
    QTest::addColumn<QList<ReceiptPart>>("printed");
    using P = ReceiptPart;
    // The lists are compared in order as well as content. Savings, refund policy, barcode and QR
    // code appear only for the sale.
    QTest::newRow("sale") << saleDocument()
                          << QList<P>{P::logo,         P::businessName,   P::legalName,     P::address,
                                      P::contact,      P::vatNumber,      P::receiptNumber, P::dateTime,
                                      P::tillAndStaff, P::items,          P::savings,       P::totals,
                                      P::payments,     P::vatBreakdown,   P::refundPolicy,  P::openingHours,
                                      P::bottomText,   P::receiptBarcode, P::qrCode};
    // The refund swaps the sale's closing parts for a signature, and adds the original receipt and
    // the reason.
    QTest::newRow("refund") << refundDocument()
                            << QList<P>{P::logo,         P::businessName, P::legalName,       P::address,
                                        P::contact,      P::vatNumber,    P::refundDetails,   P::receiptNumber,
                                        P::dateTime,     P::tillAndStaff, P::originalReceipt, P::refundReason,
                                        P::items,        P::totals,       P::payments,        P::vatBreakdown,
                                        P::openingHours, P::bottomText,   P::signature};
    // Shares the details heading and reason with a refund, but has no number, payments, VAT or
    // signature.
    QTest::newRow("voided sale") << voidSaleDocument()
                                 << QList<P>{P::logo,         P::businessName, P::legalName,     P::address,
                                             P::contact,      P::vatNumber,    P::refundDetails, P::dateTime,
                                             P::tillAndStaff, P::refundReason, P::items,         P::totals,
                                             P::openingHours, P::bottomText};
  }
  void partsPrintedByKindOfDocument() {
    QFETCH(ReceiptDoc, doc);
    QFETCH(QList<ReceiptPart>, printed);
    ReceiptDesign design = everyPartShown();
    for (ReceiptLayoutPart& part : design.layout) {
      // Gives the bottom text words to print, so that the test does not lean on a default.
      if (part.part == ReceiptPart::bottomText) part.text = QStringLiteral("Thank you");
    }
    QCOMPARE(partsPrinted(renderReceipt(doc, false, design, shop())), printed);
  }

  void voidedSaleSaysSoAndWhoApproved() {
    const ReceiptLines lines = renderReceipt(voidSaleDocument(), false, ReceiptDesign{}, shop());
    QVERIFY(hasText(lines, "VOID SALE"));
    QVERIFY(hasText(lines, "Approved by: Sam"));
    // An abandoned sale must not pass for proof of purchase, so neither a receipt number line nor
    // a payment may show.
    QVERIFY(!hasText(lines, "Receipt"));
    QVERIFY(!hasText(lines, "Cash"));
  }

  void rulesSeparateBlocksButNotTheRefundTitle() {
    const QStringList texts = textsOf(renderReceipt(refundDocument(), false, ReceiptDesign{}, shop()));
    // Normal text on the default paper is 42 columns wide, and a rule fills the line.
    const QString rule(42, u'-');
    const qsizetype title = texts.indexOf("REFUND");
    // Also guards the lookups beside it: indexOf gives -1 when the title is missing, and 0 would
    // leave no line above.
    QVERIFY(title > 0);
    QCOMPARE(texts.at(title - 1), rule);
    QCOMPARE(texts.at(title + 1), "Refund R1-000007");
    // Compares each line with the one before, so two rules in a row fail wherever they occur.
    for (qsizetype i = 1; i < texts.size(); ++i) QVERIFY(!(texts.at(i) == rule && texts.at(i - 1) == rule));
  }

  // Savings of nothing print nothing, so the rule before the total is not doubled.
  void partWithoutLinesAddsNoRule() {
    ReceiptDoc doc = saleDocument();
    doc.savingsPence = 0;
    const QStringList texts = textsOf(renderReceipt(doc, false, ReceiptDesign{}, shop()));
    QVERIFY(!texts.join('\n').contains("You saved"));
    // The count catches a rule too many or too few; the loop below catches two that touch.
    QCOMPARE(texts.count(QString(42, u'-')), 4);
    for (qsizetype i = 1; i < texts.size(); ++i)
      QVERIFY(!(texts.at(i) == texts.at(i - 1) && texts.at(i).startsWith("---")));
  }

  void itemPrefixAndDetails() {
    ReceiptDoc doc = saleDocument();
    // Covers three shapes of item: a plain one, a weighed one whose details line gives weight and
    // price (0.650 x 1.10 = 0.715, charged as 0.72), and a pair at 10.00 each with its contents
    // listed.
    doc.items = {ReceiptItem{.name = "Tea bags", .amountPence = 250, .quantity = 1},
                 ReceiptItem{.name = "Bananas", .amountPence = 72, .quantity = 1, .details = {"0.650 kg @ £1.10/kg"}},
                 ReceiptItem{.name = "Hamper",
                             .amountPence = 2000,
                             .quantity = 2,
                             .details = {"@ £10.00"},
                             .parts = {"2 x Jam", "Biscuits"}}};
    const QStringList texts = textsOf(renderReceipt(doc, false, ReceiptDesign{}, shop()));
    // 38 columns for the name and 4 for "2.50" make the full 42. The longer "20.00" further down
    // leaves 37.
    const qsizetype first = texts.indexOf(QStringLiteral("1 x Tea bags").leftJustified(38) + "2.50");
    QVERIFY(first > 0);
    // The weighed item carries no "1 x", although its quantity is 1 like that of the tea bags.
    QCOMPARE(texts.at(first + 1), QStringLiteral("Bananas").leftJustified(38) + "0.72");
    QCOMPARE(texts.at(first + 2), "  0.650 kg @ £1.10/kg");
    QCOMPARE(texts.at(first + 3), QStringLiteral("2 x Hamper").leftJustified(37) + "20.00");
    // Details come before the parts, and both are indented by two spaces under their item.
    QCOMPARE(texts.at(first + 4), "  @ £10.00");
    QCOMPARE(texts.at(first + 5), "  2 x Jam");
    QCOMPARE(texts.at(first + 6), "  Biscuits");
  }

  void longNamesAreCutInTheMiddle_data() {
    QTest::addColumn<int>("paperWidth");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QStringList>("lines");
    const QString name = "Extra mature farmhouse cheddar cheese in a fifty gram pack";  // 58 characters
    // Of 42 columns, "1 x " takes 4, the amount 5 and the gap 2, leaving 31 for the name. Two go
    // to the dots and the other 29 are split as 15 from the front and 14 from the end, so both
    // ends of the name stay readable.
    QTest::newRow("42 columns") << 80 << 1 << QStringList{"1 x Extra mature fa..ifty gram pack  12.50"};
    // The same sum on narrow paper: 32 - 4 - 5 - 2 = 21, less the dots is 19, split as 10 and 9.
    QTest::newRow("32 columns") << 58 << 3 << QStringList{"3 x Extra matu..gram pack  12.50"};
  }
  void longNamesAreCutInTheMiddle() {
    QFETCH(int, paperWidth);
    QFETCH(int, quantity);
    QFETCH(QStringList, lines);
    ReceiptDoc doc = saleDocument();
    doc.items = {ReceiptItem{.name = "Extra mature farmhouse cheddar cheese in a fifty gram pack",
                             .amountPence = 1250,
                             .quantity = quantity}};
    ReceiptDesign design;
    design.paperWidth = paperWidth;
    ReceiptLines items;
    // Keeps the item lines alone, so one expected line also proves that the name did not wrap.
    for (const ReceiptLine& line : renderReceipt(doc, false, design, shop())) {
      if (line.part() == ReceiptPart::items) items.append(line);
    }
    QCOMPARE(textsOf(items), lines);
  }

  // With under six characters left for the name, it wraps rather than being
  // cut to nothing, and the amount goes on a line of its own.
  void nameWithNoRoomWraps() {
    ReceiptDoc doc = saleDocument();
    // Large text halves the 42 columns to 21. The prefix "100000000 x " takes 12 and "10,000.00"
    // takes 9, so nothing is left for the name.
    doc.items = {ReceiptItem{.name = "Gift card top-up voucher", .amountPence = 1000000, .quantity = 100000000}};
    ReceiptDesign design;
    for (ReceiptLayoutPart& part : design.layout) {
      if (part.part == ReceiptPart::items) part.size = ReceiptSize::large;
    }
    QStringList items;
    for (const ReceiptLine& line : renderReceipt(doc, false, design, shop())) {
      if (line.part() == ReceiptPart::items) items.append(line.text());
    }
    // The last name line has 14 characters, and 14 + 1 + 9 = 24 exceeds 21, so the amount moves
    // down and is padded to the right edge.
    QCOMPARE(items, QStringList({"100000000 x Gift card", "top-up voucher", "            10,000.00"}));
  }

  void saleDiscountRows() {
    ReceiptDoc doc = saleDocument();
    // The three values must agree: 10% of 1000 is 100, which is also the gap between subtotal and
    // total, and prints as -1.00.
    doc.subtotalPence = 1000;
    doc.totalPence = 900;
    doc.discountPercent = 10;
    QStringList totals;
    for (const ReceiptLine& line : renderReceipt(doc, false, ReceiptDesign{}, shop())) {
      if (line.part() == ReceiptPart::totals) totals.append(line.text());
    }
    // Subtotal and discount are normal rows of 42 columns without a currency symbol. The total is
    // a large row of 21 columns and carries the symbol.
    QCOMPARE(totals,
             QStringList({QStringLiteral("Subtotal").leftJustified(36) + " 10.00",
                          QStringLiteral("Discount 10%").leftJustified(36) + " -1.00", "TOTAL           £9.00"}));
  }

  void otherCurrencySymbolIsTakenOffAmounts() {
    // Changes process-wide state; init() puts it back before the next test.
    useCurrency("EUR");
    const QStringList texts = textsOf(renderReceipt(saleDocument(), false, ReceiptDesign{}, shop()));
    // Item rows drop the symbol whatever the currency is, while the total below keeps it.
    // Stripping only a pound sign would fail here.
    QVERIFY(texts.contains(QStringLiteral("1 x Tea bags").leftJustified(38) + "2.50"));
    QVERIFY(texts.join('\n').contains(currency().symbol + "2.50"));
  }

  void refundFormatChangesAtMidnight_data() {
    QTest::addColumn<Instant>("time");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("vatHeader");
    // One minute apart, the same refund prints in two formats. Before the change the total has no
    // sign, and the VAT table shows the rate, gross and VAT.
    QTest::newRow("last minute of the first format") << at(2026, 11, 22, 23, 59) << "REFUNDED        £2.50"
                                                     << QStringLiteral("VAT rate     Gross").leftJustified(53) + "VAT";
    // From this instant on, the refunded total is negative and the VAT table has four columns. The
    // limit belongs to the second format.
    QTest::newRow("first instant of the second format") << at(2026, 11, 23, 0, 0) << "REFUNDED       -£2.50"
                                                        << "VAT Rate          Ex.VAT             VAT         Inc.VAT";
  }
  // Only the document's own time varies, so the format follows when the refund was made and not
  // when it is printed.
  void refundFormatChangesAtMidnight() {
    QFETCH(Instant, time);
    QFETCH(QString, total);
    QFETCH(QString, vatHeader);
    const QStringList texts = textsOf(renderReceipt(refundDocument(time), false, ReceiptDesign{}, shop()));
    // On failure the whole receipt is shown, since a bare "not found" would not tell which format
    // was used.
    QVERIFY2(texts.contains(total), qPrintable(texts.join('\n')));
    QVERIFY2(texts.contains(vatHeader), qPrintable(texts.join('\n')));
  }

  void fourColumnVatTableOnlyWhereItFits_data() {
    QTest::addColumn<int>("paperWidth");
    QTest::addColumn<ReceiptSize>("size");
    QTest::addColumn<QString>("header");
    // The header is spread over the columns its size offers: 56 for small text on 80 mm paper.
    QTest::newRow("small on 80 mm") << 80 << ReceiptSize::small
                                    << "VAT Rate          Ex.VAT             VAT         Inc.VAT";
    // Small text on 58 mm paper has 42 columns, so the same four headings sit closer together.
    QTest::newRow("small on 58 mm") << 58 << ReceiptSize::small << "VAT Rate      Ex.VAT        VAT    Inc.VAT";
    // The narrowest case that still takes four columns: 32 characters, with a single space before
    // the last heading.
    QTest::newRow("normal on 58 mm") << 58 << ReceiptSize::normal << "VAT Rate  Ex.VAT     VAT Inc.VAT";
    // Large text has 21 columns, while the four headings alone need 8 + 6 + 3 + 7 = 24, so the
    // three-column table is used instead.
    QTest::newRow("large never fits") << 80 << ReceiptSize::large << "VAT rate Gross    VAT";
  }
  void fourColumnVatTableOnlyWhereItFits() {
    QFETCH(int, paperWidth);
    QFETCH(ReceiptSize, size);
    QFETCH(QString, header);
    ReceiptDesign design;
    design.paperWidth = paperWidth;
    for (ReceiptLayoutPart& part : design.layout) {
      if (part.part == ReceiptPart::vatBreakdown) part.size = size;
    }
    QStringList vat;
    // The sale is dated after the format change; an earlier one would print three columns at any
    // size.
    for (const ReceiptLine& line : renderReceipt(saleDocument(), false, design, shop())) {
      if (line.part() == ReceiptPart::vatBreakdown) vat.append(line.text());
    }
    QCOMPARE(vat.first(), header);
  }

  void refundPolicyFillsInTheDays() {
    ReceiptDesign design;
    for (ReceiptLayoutPart& part : design.layout) {
      if (part.part == ReceiptPart::refundPolicy) {
        part.show = true;
        // The stray spaces are deliberate: those at the ends are dropped and the double one
        // becomes single, as the expected text shows.
        part.text = QStringLiteral(" Returns within {days}  days ");
      }
    }
    ReceiptShop fortnight = shop();
    fortnight.refundDays = 14;
    QVERIFY(hasText(renderReceipt(saleDocument(), false, design, fortnight), "Returns within 14 days"));
    // Without a number of days the whole policy is left out, rather than printed with a hole or
    // the raw "{days}".
    fortnight.refundDays = std::nullopt;
    QVERIFY(!hasText(renderReceipt(saleDocument(), false, design, fortnight), "Returns within"));
  }

  void staffNaming_data() {
    QTest::addColumn<ReceiptStaff>("staff");
    QTest::addColumn<std::optional<QString>>("cashier");
    QTest::addColumn<std::optional<int>>("number");
    QTest::addColumn<QString>("line");
    const auto priya = std::optional<QString>("Priya");
    const auto none = std::optional<QString>();
    QTest::newRow("name") << ReceiptStaff::name << priya << std::optional<int>(7) << "Till 1 · Priya";
    QTest::newRow("id") << ReceiptStaff::id << priya << std::optional<int>(7) << "Till 1 · 7";
    // Asked for the number alone but given none, the line shows the name, so the receipt still
    // says who served.
    QTest::newRow("id falls back to name") << ReceiptStaff::id << priya << std::optional<int>() << "Till 1 · Priya";
    QTest::newRow("both") << ReceiptStaff::both << priya << std::optional<int>(7) << "Till 1 · Priya · 7";
    // A missing half takes its separator with it, leaving no doubled or trailing dot.
    QTest::newRow("both without name") << ReceiptStaff::both << none << std::optional<int>(7) << "Till 1 · 7";
    QTest::newRow("none") << ReceiptStaff::none << priya << std::optional<int>(7) << "Till 1";
  }
  void staffNaming() {
    QFETCH(ReceiptStaff, staff);
    QFETCH(std::optional<QString>, cashier);
    QFETCH(std::optional<int>, number);
    QFETCH(QString, line);
    ReceiptDesign design;
    for (ReceiptLayoutPart& part : design.layout) {
      if (part.part == ReceiptPart::tillAndStaff) part.staff = staff;
    }
    ReceiptDoc doc = saleDocument();
    doc.cashier = cashier;
    doc.staffNumber = number;
    // This contains() is the list's, which compares whole lines, so an extra name or number after
    // the expected text fails.
    QVERIFY(textsOf(renderReceipt(doc, false, design, shop())).contains(line));
  }

  void copyAndVoidMarks() {
    // The two flags differ: voided marks a finished sale cancelled later, which keeps its normal
    // receipt and gains a mark, while voidSale is a document of its own with a VOID SALE title.
    ReceiptDoc voided = saleDocument();
    voided.voided = true;
    const QStringList voidedCopy = textsOf(renderReceipt(voided, true, ReceiptDesign{}, shop()));
    // Both marks stand at the very end, with the copy mark last.
    QCOMPARE(voidedCopy.mid(voidedCopy.size() - 2), QStringList({"*** VOIDED ***", "*** COPY ***"}));
    const ReceiptLines voidSaleCopy = renderReceipt(voidSaleDocument(), true, ReceiptDesign{}, shop());
    // Compares the entire line, so the bold and centred styling is checked along with the words.
    QCOMPARE(voidSaleCopy.last(), ReceiptLine("*** COPY ***", {.bold = true, .center = true}));
    QVERIFY(!hasText(voidSaleCopy, "VOIDED"));
    // A first print of an ordinary sale carries no mark of either kind.
    QVERIFY(!hasText(renderReceipt(saleDocument(), false, ReceiptDesign{}, shop()), "***"));
  }

  // Product names, shop details, staff names and reasons come from outside
  // the till; none of their control bytes may reach the printer.
  void outsideTextCarriesNoControlBytes() {
    // Mixes bytes below 32 with 127, the one control character above them. The "@" and "p" are
    // printable and may stay on the paper; it is the bytes before them that would turn them into
    // commands.
    const QString esc = QStringLiteral("\x1B@\x1Dp\x07\x7F");
    ReceiptShop dirty = shop();
    dirty.name += esc;
    dirty.legalName += esc;
    // Placed in the middle, ahead of the comma, so that cleaning only the ends of the address
    // would not pass.
    dirty.address = "1 Road" + esc + ", Town";
    dirty.phone = "0123" + esc;
    dirty.vatNumber = "GB1" + esc;
    dirty.email = "a@b" + esc;
    dirty.website = "b.test" + esc;
    dirty.receiptFooter = "Bye" + esc;
    dirty.openingHours = "Open" + esc;
    // One document cannot reach every field. The refund brings the original receipt and reason,
    // the sale brings item savings, a barcode and a dirty number, and the voided sale brings the
    // approver.
    ReceiptDoc doc = refundDocument();
    doc.cashier = "Priya" + esc;
    doc.originalReceipt = "T1" + esc;
    doc.reason = "Broken" + esc;
    doc.items = {ReceiptItem{.name = "Tea" + esc, .amountPence = 100, .details = {"d" + esc}, .parts = {"p" + esc}}};
    doc.payments = {ReceiptPayment{.label = "To Visa" + esc, .amountPence = 100}};
    ReceiptDoc sale = saleDocument();
    sale.items.first().savings = {ReceiptSaving{.label = "Offer" + esc, .pence = 10}};
    sale.items.first().barcode = "501" + esc;
    sale.number = "T1" + esc;
    ReceiptDoc voidSale = voidSaleDocument();
    voidSale.approvedBy = "Sam" + esc;
    ReceiptDesign design = everyPartShown();
    design.displayName = "Harbour" + esc;
    // Without this switch the item's barcode text might never be rendered, and its check would
    // prove nothing.
    design.showItemBarcodes = true;
    for (const ReceiptDoc& each : {doc, sale, voidSale}) {
      for (const ReceiptLine& line : renderReceipt(each, true, design, dirty)) {
        // Checks the line's data too, because what it carries need not appear in its text.
        for (const QChar c : line.text() + line.data().value_or(QString())) {
          // Only the control range is refused; characters such as the pound sign lie above 127 and
          // pass.
          QVERIFY2(c.unicode() >= 32 && c.unicode() != 127, qPrintable(line.text()));
        }
      }
    }
  }

  void everyTextLineFitsItsSize_data() {
    QTest::addColumn<int>("paperWidth");
    QTest::newRow("80 mm") << 80;
    QTest::newRow("58 mm") << 58;
  }
  void everyTextLineFitsItsSize() {
    QFETCH(int, paperWidth);
    ReceiptDoc doc = refundDocument();
    // Longer than a line on either paper, so the reason has to wrap, while the item name below has
    // to be shortened.
    doc.reason = "The customer says the lid of the kettle would not close and the switch was loose";
    doc.items.first().name = "A name far too long for any receipt paper of any width at all";
    const ReceiptDesign design = everyPartShown(paperWidth);
    for (const ReceiptDoc& each : {doc, saleDocument(), voidSaleDocument()}) {
      const ReceiptLines lines = renderReceipt(each, true, design, shop());
      // The paper's column count must be recoverable from the lines alone, whatever sizes they
      // mix.
      QCOMPARE(receiptColumnsOf(lines), design.paperColumns());
      for (const ReceiptLine& line : lines) {
        // The limit depends on each line's own size. On 42-column paper a large line may have 21
        // characters and a small one 56, so one limit for all would miss large lines that run
        // over.
        QVERIFY2(line.text().size() <= columnsFor(line.size(), design.paperColumns()), qPrintable(line.text()));
      }
    }
  }
};

// Rendering yields plain line objects, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestReceiptRenderer)
#include "tst_receipt_renderer.moc"
