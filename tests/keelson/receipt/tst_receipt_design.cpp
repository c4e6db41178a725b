// The shop's receipt design read from its template row: stored layouts are
// completed with the parts they lack, older part names are brought up to date,
// a broken layout falls back to the built-in one, and one bad entry never
// stops the rest of the receipt from printing.
#include <QTest>

#include "keelson/errors.h"
#include "keelson/receipt/receipt_design.h"

using Json = nlohmann::ordered_json;

namespace {

// Reduces a layout to its order of parts, so a test can check positions without the other
// settings.
QList<ReceiptPart> partsOf(const QList<ReceiptLayoutPart>& layout) {
  QList<ReceiptPart> parts;
  for (const ReceiptLayoutPart& part : layout) parts.append(part.part);
  return parts;
}

// Gives a default entry when the part is absent, so a caller that must know whether it is there
// has to check the list itself.
ReceiptLayoutPart partIn(const QList<ReceiptLayoutPart>& layout, ReceiptPart part) {
  for (const ReceiptLayoutPart& entry : layout) {
    if (entry.part == part) return entry;
  }
  return {};
}

// The layout column holds JSON as text inside the row. Passing it as a string lets the tests hand
// over text that does not parse at all.
ReceiptDesign designWithLayout(const QString& layout) {
  return ReceiptDesign::fromRow(Json{{"layout", layout.toStdString()}});
}

// Counts the reports made while it lives.
class ReportCounter {
 public:
  // The listener keeps a pointer to this object, so the counter must stay where it was built until
  // its destructor has taken the listener off again.
  ReportCounter() {
    errorListeners().push_back(
        [this](const QString& where, const std::exception_ptr&, const ErrorStack&) { places.append(where); });
  }
  // Removes the last listener, which is this one only if any added later are already gone.
  // Counters must therefore end in the reverse order of their creation, as locals in a scope do.
  ~ReportCounter() { errorListeners().pop_back(); }
  // Holds one place for each report, so its size is the number of reports.
  QStringList places;
};

}  // namespace

// Most cases go through ReceiptDesign::fromRow, which completes the layout, while those calling
// ReceiptLayoutPart::listFromJson see the entries before any missing parts are added.
class TestReceiptDesign : public QObject {
  Q_OBJECT
 private slots:
  void partsHaveTheirStoredNames() {
    QCOMPARE(allReceiptParts().size(), 23);
    // Takes every part to its stored name and back, so two parts sharing a name, or a name that
    // cannot be read, would fail here.
    for (const ReceiptPart part : allReceiptParts()) QCOMPARE(receiptPartFromApi(apiNameOf(part)), part);
    QCOMPARE(apiNameOf(ReceiptPart::vatBreakdown), "vat_breakdown");
    // Stored names are matched by case, and an unknown one gives no value instead of a default
    // part.
    QCOMPARE(receiptPartFromApi("Items"), std::nullopt);
  }

  // The first two rows are not valid JSON, the third is valid but no list, and the last is a valid
  // list with nothing in it. All four must end the same way, so an empty list does not mean an
  // empty receipt.
  void missingOrBrokenLayoutGivesTheBuiltInOne_data() {
    QTest::addColumn<QString>("layout");
    QTest::newRow("empty text") << "";
    QTest::newRow("not JSON") << R"([{"part":)";
    QTest::newRow("not a list") << R"({"part":"items"})";
    QTest::newRow("empty list") << "[]";
  }
  void missingOrBrokenLayoutGivesTheBuiltInOne() {
    QFETCH(QString, layout);
    const ReceiptDesign design = designWithLayout(layout);
    QCOMPARE(design.layout, defaultReceiptLayout());
    QCOMPARE(design.layout.size(), 23);
  }

  void missingPartsComeBackHiddenNextToTheirNeighbours() {
    // Two parts are stored and 21 are added. Savings falls between items and totals although
    // neither entry mentions it, because each added part takes its place from the parts around it.
    const ReceiptDesign design = designWithLayout(R"([{"part":"items"},{"part":"totals","bold":true}])");
    const auto& layout = design.layout;
    QCOMPARE(layout.size(), 23);
    const QList<ReceiptPart> expected{
        ReceiptPart::logo,          ReceiptPart::businessName,    ReceiptPart::legalName,
        ReceiptPart::address,       ReceiptPart::contact,         ReceiptPart::vatNumber,
        ReceiptPart::refundDetails, ReceiptPart::receiptNumber,   ReceiptPart::dateTime,
        ReceiptPart::tillAndStaff,  ReceiptPart::originalReceipt, ReceiptPart::refundReason,
        ReceiptPart::items,         ReceiptPart::savings,         ReceiptPart::totals,
        ReceiptPart::payments,      ReceiptPart::vatBreakdown,    ReceiptPart::refundPolicy,
        ReceiptPart::openingHours,  ReceiptPart::bottomText,      ReceiptPart::receiptBarcode,
        ReceiptPart::qrCode,        ReceiptPart::signature};
    QCOMPARE(partsOf(layout), expected);
    for (const ReceiptLayoutPart& part : layout) {
      // The three refund parts are the exception to coming back hidden: they are added with show
      // set. Other added parts stay hidden until the shop turns them on.
      const bool refundPart = part.part == ReceiptPart::refundDetails || part.part == ReceiptPart::originalReceipt ||
                              part.part == ReceiptPart::refundReason;
      const bool stored = part.part == ReceiptPart::items || part.part == ReceiptPart::totals;
      QCOMPARE(part.show, refundPart || stored);
    }
    QVERIFY(partIn(layout, ReceiptPart::totals).bold);
    QCOMPARE(partIn(layout, ReceiptPart::totals).size, ReceiptSize::normal);  // stored, not the default's large
  }

  void storedOrderIsKept() {
    // Stored in the reverse of the built-in order. Each missing part follows the part it normally
    // comes after, so payments goes behind totals and savings behind items, and the stored pair is
    // not sorted back.
    const auto layout = designWithLayout(R"([{"part":"totals"},{"part":"items"}])").layout;
    QCOMPARE(partsOf(layout).indexOf(ReceiptPart::totals) + 1, partsOf(layout).indexOf(ReceiptPart::payments));
    QVERIFY(partsOf(layout).indexOf(ReceiptPart::items) > partsOf(layout).indexOf(ReceiptPart::totals));
    QCOMPARE(partsOf(layout).indexOf(ReceiptPart::savings), partsOf(layout).indexOf(ReceiptPart::items) + 1);
  }

  void olderPartNamesAreBroughtUpToDate() {
    // The old top_text entry is dropped. The old date_and_number entry becomes two, receipt number
    // then date and time, so three entries go in and three come out, but not one for one.
    const auto parts = ReceiptLayoutPart::listFromJson(Json::parse(
        R"([{"part":"top_text","text":"Hi"},{"part":"date_and_number","align":"center","bold":true,"text":"x"},)"
        R"({"part":"items"}])"));
    QCOMPARE(partsOf(parts),
             QList<ReceiptPart>({ReceiptPart::receiptNumber, ReceiptPart::dateTime, ReceiptPart::items}));
    // Both halves of the split entry inherit its alignment and bold, while its text is left
    // behind.
    for (const int i : {0, 1}) {
      QCOMPARE(parts.at(i).align, ReceiptAlign::center);
      QVERIFY(parts.at(i).bold);
      QCOMPARE(parts.at(i).text, std::nullopt);
    }
  }

  void entryValuesAndDefaults() {
    // Six entries go in and four come out: the unknown part and the bare number 7 are skipped.
    // That moves bottom_text from the sixth place to index 3.
    const auto parts = ReceiptLayoutPart::listFromJson(Json::parse(
        R"([{"part":"qr_code","link":"https://example.test","show":false},{"part":"items","link":"https://x"},)"
        R"({"part":"till_and_staff","staff":"both","size":"large"},{"part":"unknown"},7,{"part":"bottom_text","align":"middle"}])"));
    QCOMPARE(parts.size(), 4);
    QCOMPARE(parts.at(0).link, QStringLiteral("https://example.test"));
    QVERIFY(!parts.at(0).show);
    // A link is kept only on a part that uses one, so the same key that works on qr_code is
    // ignored on items.
    QCOMPARE(parts.at(1).link, std::nullopt);
    // An entry that says nothing about show is shown.
    QVERIFY(parts.at(1).show);
    QCOMPARE(parts.at(2).staff, ReceiptStaff::both);
    QCOMPARE(parts.at(2).size, ReceiptSize::large);
    // An unknown word for the alignment falls back to left and the entry is kept. This is milder
    // than a value of the wrong type, which costs the whole entry.
    QCOMPARE(parts.at(3).align, ReceiptAlign::left);
  }

  // One entry of the wrong type used to fail the whole design, and with it
  // every receipt: now it alone is left out, and reported.
  void badEntryIsDroppedAndReported() {
    // Must exist before the design is read, as reports made earlier would not be counted.
    ReportCounter reports;
    const ReceiptDesign design = designWithLayout(
        R"([{"part":"items"},{"part":"bottom_text","text":42},{"part":"totals","show":"yes"},{"part":"payments"}])");
    // One report for the number given as text and one for the word given as show.
    QCOMPARE(reports.places.size(), 2);
    // The dropped entries count as missing parts and are filled in again, so the layout is still
    // complete. That is also why bottom text is present below but hidden.
    QCOMPARE(design.layout.size(), 23);
    QVERIFY(design.shows(ReceiptPart::items));
    QVERIFY(design.shows(ReceiptPart::payments));
    QVERIFY(!design.shows(ReceiptPart::bottomText));
  }

  // Only a width of 58 gives 32 columns; 57, 76, 80 and a missing width all give 42. The barcode
  // flag may be stored as 0 and 1 or as a JSON boolean, and an unknown barcode type such as ean13
  // falls back to code128.
  void rowColumns_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("barcodes");
    QTest::addColumn<ReceiptBarcodeType>("type");
    QTest::addColumn<ReceiptItemName>("itemName");
    QTest::newRow("58 mm") << R"({"paper_width":58,"show_item_barcodes":1,"barcode_type":"code39"})" << 32 << true
                           << ReceiptBarcodeType::code39 << ReceiptItemName::name;
    QTest::newRow("57 mm") << R"({"paper_width":57,"show_item_barcodes":0})" << 42 << false
                           << ReceiptBarcodeType::code128 << ReceiptItemName::name;
    QTest::newRow("76 mm") << R"({"paper_width":76,"show_item_barcodes":true,"item_name":"description"})" << 42 << true
                           << ReceiptBarcodeType::code128 << ReceiptItemName::description;
    QTest::newRow("80 mm") << R"({"paper_width":80,"show_item_barcodes":false,"barcode_type":"ean13"})" << 42 << false
                           << ReceiptBarcodeType::code128 << ReceiptItemName::name;
    // The width may arrive as a real number, and 58.0 must count as 58.
    QTest::newRow("58.0 as a real") << R"({"paper_width":58.0})" << 32 << false << ReceiptBarcodeType::code128
                                    << ReceiptItemName::name;
    QTest::newRow("nothing") << "{}" << 42 << false << ReceiptBarcodeType::code128 << ReceiptItemName::name;
  }
  void rowColumns() {
    QFETCH(QString, row);
    QFETCH(int, columns);
    QFETCH(bool, barcodes);
    QFETCH(ReceiptBarcodeType, type);
    QFETCH(ReceiptItemName, itemName);
    const ReceiptDesign design = ReceiptDesign::fromRow(Json::parse(row.toStdString()));
    QCOMPARE(design.paperColumns(), columns);
    QCOMPARE(design.showItemBarcodes, barcodes);
    QCOMPARE(design.barcodeType, type);
    QCOMPARE(design.itemName, itemName);
  }

  // Values are trimmed first, and one that is then empty counts as not set. A shop logo of a
  // single space therefore gives way to the template's logo, and a blank display name becomes no
  // name.
  void logoAndNameAreTrimmedAndTheShopsLogoWins() {
    const auto shopLogo = ReceiptDesign::fromRow(
        Json{{"shop_logo_url", " https://shop/logo "}, {"logo_url", "https://tpl/logo"}, {"display_name", "  "}});
    QCOMPARE(shopLogo.logoUrl, QStringLiteral("https://shop/logo"));
    QCOMPARE(shopLogo.displayName, std::nullopt);
    const auto templateLogo = ReceiptDesign::fromRow(
        Json{{"shop_logo_url", " "}, {"logo_url", "https://tpl/logo"}, {"display_name", " Bo "}});
    QCOMPARE(templateLogo.logoUrl, QStringLiteral("https://tpl/logo"));
    QCOMPARE(templateLogo.displayName, QStringLiteral("Bo"));
  }

  void storedFormOfAPart() {
    // The text is trimmed on writing, and the comparison covers the key order as well.
    ReceiptLayoutPart bottom{.part = ReceiptPart::bottomText, .text = QStringLiteral("  Thank you  ")};
    QCOMPARE(bottom.toJson().dump(),
             R"({"part":"bottom_text","show":true,"text":"Thank you","align":"left","size":"normal","bold":false})");
    // Text and link set on a part that has no use for them are not written, so they do not reach
    // the stored layout.
    ReceiptLayoutPart items{.part = ReceiptPart::items, .text = QStringLiteral("ignored"), .link = QStringLiteral("x")};
    QCOMPARE(items.toJson().dump(), R"({"part":"items","show":true,"align":"left","size":"normal","bold":false})");
    ReceiptLayoutPart blank{.part = ReceiptPart::savings, .text = QStringLiteral("  ")};
    QVERIFY(!blank.toJson().contains("text"));
    ReceiptLayoutPart qr{.part = ReceiptPart::qrCode, .link = QStringLiteral(" https://x ")};
    QCOMPARE(qr.toJson()["link"].get<std::string>(), std::string("https://x"));
    ReceiptLayoutPart staff{.part = ReceiptPart::tillAndStaff, .staff = ReceiptStaff::id};
    QCOMPARE(staff.toJson()["staff"].get<std::string>(), std::string("id"));
    // Writing and reading back each built-in part must lose nothing, or saving an untouched layout
    // would change it.
    for (const ReceiptLayoutPart& part : defaultReceiptLayout()) {
      QCOMPARE(ReceiptLayoutPart::fromJson(part.toJson()), part);
    }
  }
};

QTEST_GUILESS_MAIN(TestReceiptDesign)
#include "tst_receipt_design.moc"
