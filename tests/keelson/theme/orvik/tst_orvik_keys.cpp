// The orvik keypad, pay, note and action keys: their ids, words, kinds,
// icons and sizes in each look.
#include <QTest>

#include "keelson/format/money.h"
#include "keelson/pos_template/till_action.h"
#include "keelson/theme/orvik_keys.h"

// Data columns below hold these types, and QTest can only store and fetch what Qt's metatype
// system knows.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<TillAction>)
Q_DECLARE_METATYPE(OrvikActionFace)

namespace {
const OrvikStyle kPlain{};
const OrvikStyle kClassic{true, false};
const OrvikStyle kModern{false, true};

// The y decides the look: 0 is the top row, and a greater value is a lower key. Without a label
// the key falls back to the action's standard words.
LayoutItem actionItem(TillAction action, int y, std::optional<QString> label = std::nullopt) {
  LayoutItem item;
  item.kind = ItemKind::action;
  item.action = action;
  item.y = y;
  item.label = label;
  return item;
}

// Flattens the rows left to right and top to bottom, so one list comparison pins both the ids and
// their order.
QStringList ids(const QList<QList<OrvikPadKey>>& rows) {
  QStringList all;
  for (const auto& row : rows)
    for (const OrvikPadKey& key : row) all.append(key.id);
  return all;
}
}  // namespace

// The tests ask for the data behind each key (ids, words, kinds, icons, sizes) and draw nothing.
// Expected values are partly literals and partly come from the shared action tables, such as
// labelOf and standardActionTint, so those rows follow the tables when they change.
class TestOrvikKeys : public QObject {
  Q_OBJECT
 private slots:
  // The currency is shared state that note words depend on. Resetting it before each test and data
  // row keeps the expected pound amounts independent of what ran earlier.
  void init() { resetCurrencyForTests(); }

  void keypadHasFiveRowsOfThree() {
    for (const OrvikStyle& style : {kPlain, kClassic, kModern}) {
      const auto rows = orvikKeypadRows(style);
      QCOMPARE(rows.size(), 5);
      for (const auto& row : rows) QCOMPARE(row.size(), 3);
      // The ids are the same in all three looks; only faces differ, so code that handles key
      // presses can go by id.
      QCOMPARE(ids(rows),
               (QStringList{"7", "8", "9", "4", "5", "6", "1", "2", "3", ".", "0", "00", "back", "clear", "times"}));
      // Digits are blue and the last row red.
      for (int r = 0; r < 5; ++r)
        for (const OrvikPadKey& key : rows.at(r)) QCOMPARE(orvikKeyKindName(key.kind), r < 4 ? "blue" : "red");
    }
  }

  void keypadRedKeysSpeakTheLook_data() {
    QTest::addColumn<OrvikStyle>("style");
    QTest::addColumn<QStringList>("faces");
    QTest::newRow("classic") << kClassic << QStringList{"Del", "Clear", "X"};
    // An empty face is the backspace icon.
    QTest::newRow("plain") << kPlain << QStringList{"", "Clear", "\u00D7"};
    QTest::newRow("modern") << kModern << QStringList{"", "Clear", "\u00D7"};
  }
  void keypadRedKeysSpeakTheLook() {
    QFETCH(OrvikStyle, style);
    QStringList faces;
    // The rows must live in a variable: at(4) returns a reference into them, and looping straight
    // over a temporary's row would leave it dangling before C++23.
    const auto rows = orvikKeypadRows(style);
    for (const OrvikPadKey& key : rows.at(4)) faces.append(key.face);
    QTEST(faces, "faces");
  }

  void noteWords_data() {
    QTest::addColumn<qint64>("pence");
    QTest::addColumn<std::optional<QString>>("label");
    QTest::addColumn<QString>("words");
    // Amounts are in pence: 1000 is £10.00 and loses its zeros, while 250 keeps them as £2.50. The
    // qint64 casts are needed because a plain int doesn't match the column's type.
    QTest::newRow("whole pounds lose their pence") << qint64(1000) << std::optional<QString>() << "£10";
    QTest::newRow("pence are kept") << qint64(250) << std::optional<QString>() << "£2.50";
    QTest::newRow("thousands") << qint64(500000) << std::optional<QString>() << "£5,000";
    QTest::newRow("a label replaces the amount") << qint64(2000) << std::optional<QString>("Twenty") << "Twenty";
  }
  void noteWords() {
    QFETCH(qint64, pence);
    QFETCH(std::optional<QString>, label);
    QTEST(orvikNoteWords(pence, label), "words");
  }

  // For cash and card, icon and words are 42 % of the height and the gap 15 %: 100 gives 42, 15
  // and 42. The icon stays within 20 to 72 and the words within 18 to 64, but the gap has no upper
  // stop here, so 300 gives 45.
  void payFaceSizesFollowTheKeyHeight_data() {
    QTest::addColumn<TenderKind>("kind");
    QTest::addColumn<double>("height");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<double>("iconSize");
    QTest::addColumn<double>("gap");
    QTest::addColumn<double>("textSize");
    QTest::newRow("cash, 100 high") << TenderKind::cash << 100.0 << "payments" << 42.0 << 15.0 << 42.0;
    QTest::newRow("card, very short keeps a 20 icon")
        << TenderKind::card << 20.0 << "credit_card" << 20.0 << 3.0 << 18.0;
    QTest::newRow("cash, very tall stops at 72 and 64")
        << TenderKind::cash << 300.0 << "payments" << 72.0 << 45.0 << 64.0;
    // A voucher's icon is 40 % of the height, kept within 16 to 26, and its gap is 0.3 of the icon
    // rather than a share of the height: 0.3 * 20 = 6. Its words stay at 20.
    QTest::newRow("voucher, 50 high") << TenderKind::voucher << 50.0 << "confirmation_number" << 20.0 << 6.0 << 20.0;
    QTest::newRow("voucher, very short keeps a 16 icon")
        << TenderKind::voucher << 10.0 << "confirmation_number" << 16.0 << 4.8 << 20.0;
    QTest::newRow("voucher, tall stops at 26")
        << TenderKind::voucher << 200.0 << "confirmation_number" << 26.0 << 7.8 << 20.0;
  }
  void payFaceSizesFollowTheKeyHeight() {
    QFETCH(TenderKind, kind);
    QFETCH(double, height);
    const OrvikPayFaceSizes sizes = orvikPayFaceSizes(kind, height);
    QTEST(sizes.icon, "icon");
    QTEST(sizes.iconSize, "iconSize");
    QTEST(sizes.gap, "gap");
    QTEST(sizes.textSize, "textSize");
    // Cash and card fit their words to the key; a voucher's words keep their fixed size.
    QCOMPARE(sizes.wordsFit, kind != TenderKind::voucher);
  }

  void actionWordsBreakOntoTwoLines_data() {
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("lines");
    QTest::newRow("one word") << "Refund"
                              << "Refund";
    QTest::newRow("two words") << "Paid out"
                               << "Paid\nout";
    // The slash has to be handled before the space. Breaking at the first space first would give
    // "Hold" and then "/ Recall", with the slash on the wrong line.
    QTest::newRow("slash pair") << "Hold / Recall"
                                << "Hold/\nRecall";
    QTest::newRow("three words break once") << "No sale today"
                                            << "No\nsale today";
    // Both breaks apply here, so the result has three lines: "Void line/" and "all" after the
    // slash, then a break after "Void".
    QTest::newRow("slash first, then the first space") << "Void line / all"
                                                       << "Void\nline/\nall";
  }
  void actionWordsBreakOntoTwoLines() {
    QFETCH(QString, words);
    QTEST(orvikActionWords(words), "lines");
  }

  void actionKeyLook_data() {
    QTest::addColumn<OrvikStyle>("style");
    QTest::addColumn<LayoutItem>("item");
    QTest::addColumn<bool>("heldSales");
    QTest::addColumn<OrvikActionFace>("face");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("explicitColours");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QColor>("wordsColour");

    const QColor navy(0x0F, 0x1B, 0x2E);
    const QColor white = Qt::white;
    QTest::newRow("top row is a top key whatever the action")
        << kClassic << actionItem(TillAction::voidLine, 0) << false << OrvikActionFace::topIcon << "top" << false
        << labelOf(TillAction::voidLine) << navy;
    // The top row keeps "Sign out" on one line, with its space; only lower keys get their words
    // broken here.
    QTest::newRow("exit on the top row shows the red circle")
        << kPlain << actionItem(TillAction::exit, 0, "Sign out") << false << OrvikActionFace::topExit << "top" << false
        << "Sign out" << navy;
    QTest::newRow("lower key is olive") << kPlain << actionItem(TillAction::paidOut, 2, "Paid out") << false
                                        << OrvikActionFace::words << "olive" << false << "Paid\nout" << navy;
    // The expected words are the unbroken label, so this row holds only while the park label has
    // no space or slash to break at.
    QTest::newRow("held park is red with white words")
        << kClassic << actionItem(TillAction::park, 3) << true << OrvikActionFace::words << "red" << false
        << labelOf(TillAction::park) << white;
    QTest::newRow("held sales leave other keys alone")
        << kClassic << actionItem(TillAction::noSale, 3) << true << OrvikActionFace::words << "olive" << false
        << "No\nsale" << navy;
    // The kind stays olive and the tint travels as explicit colours, which take the place of the
    // olive face.
    QTest::newRow("modern lower key wears its action tint")
        << kModern << actionItem(TillAction::refund, 1) << false << OrvikActionFace::words << "olive" << true
        << labelOf(TillAction::refund) << navy;
    // The arrow is drawn in place of words, so the words are empty and their colour is an invalid
    // QColor, which isn't the same as black.
    QTest::newRow("line up is an arrow") << kPlain << actionItem(TillAction::lineUp, 1) << false
                                         << OrvikActionFace::arrow << "olive" << false << "" << QColor();
    QTest::newRow("line discount is a percent circle") << kPlain << actionItem(TillAction::lineDiscount, 1) << false
                                                       << OrvikActionFace::discount << "olive" << false << "%" << white;
  }
  void actionKeyLook() {
    QFETCH(OrvikStyle, style);
    QFETCH(LayoutItem, item);
    QFETCH(bool, heldSales);
    const OrvikActionKeyLook look = orvikActionKeyLook(style, item, heldSales);
    QTEST(look.face, "face");
    QTEST(orvikKeyKindName(look.kind), "kind");
    QTEST(look.colours.has_value(), "explicitColours");
    QTEST(look.words, "words");
    QTEST(look.wordsColour, "wordsColour");
  }

  // The table above only notes that colours are present; this pins which ones. Each of the three
  // hold and recall actions swaps its usual tint for the held colours while sales are held, and
  // goes back to it when none are.
  void modernHeldKeysWearTheHeldColours() {
    for (TillAction action : {TillAction::park, TillAction::recall, TillAction::holdRecall}) {
      const OrvikActionKeyLook held = orvikActionKeyLook(kModern, actionItem(action, 2), true);
      QCOMPARE(held.colours, std::optional(heldKeyColours()));
      const OrvikActionKeyLook idle = orvikActionKeyLook(kModern, actionItem(action, 2), false);
      QCOMPARE(idle.colours, std::optional(keyTintColors(standardActionTint(action))));
    }
  }

  // Modern draws the icon in the navy of its words and classic in blue. The weight separates
  // classic, 700, from plain, 600, and the icon itself comes from the shared action table.
  void topKeyIconColourByLook() {
    QCOMPARE(orvikActionKeyLook(kModern, actionItem(TillAction::refund, 0), false).iconColour,
             QColor(0x0F, 0x1B, 0x2E));
    QCOMPARE(orvikActionKeyLook(kClassic, actionItem(TillAction::refund, 0), false).iconColour,
             QColor(0x1F, 0x62, 0xDC));
    QCOMPARE(orvikActionKeyLook(kClassic, actionItem(TillAction::refund, 0), false).wordsWeight, 700);
    QCOMPARE(orvikActionKeyLook(kPlain, actionItem(TillAction::refund, 0), false).wordsWeight, 600);
    QCOMPARE(orvikActionKeyLook(kPlain, actionItem(TillAction::refund, 0), false).icon,
             tillActionIcon(TillAction::refund));
  }
};

QTEST_GUILESS_MAIN(TestOrvikKeys)
#include "tst_orvik_keys.moc"
