// The word rules of product search: how typed text becomes words, the
// spellings of an amount, which text is searched, and the one-slip rule of
// the retry after a search finds nothing.
#include <QTest>

#include "features/sale/domain/product_query.h"

// Tests the small functions that product search is built from, in the order text passes through
// them. Typed text is split into words, a word gets its alternative spellings, and the length
// rules decide whether names are searched. When nothing is found, oneSlipFrom compares single
// words and nearlyMatches applies the same idea to the forms of a word and the words of a row. The
// last test covers ProductQuery, which carries the text and its filters and must compare and hash
// consistently.
class TestSearchWords : public QObject {
  Q_OBJECT
 private slots:
  void words_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    // Runs of blanks must not leave empty words in the list.
    QTest::newRow("case and blanks") << "  Milk   CHOC " << QStringList{"milk", "choc"};
    QTest::newRow("separators") << "semi-skimmed/milk_2,ltr" << QStringList{"semi", "skimmed", "milk", "2", "ltr"};
    // These marks are removed rather than split at, so coke's stays one word. fromUtf8 decodes the
    // curly quotes from the bytes of the literal.
    QTest::newRow("apostrophes and the grave accent")
        << QString::fromUtf8("coke's rock`n d\u2019or \u2018x") << QStringList{"cokes", "rockn", "dor", "x"};
    QTest::newRow("only separators") << " -_/, " << QStringList{};
    // Quotes and the star come through as ordinary characters, and OR is lower-cased like any
    // word.
    QTest::newRow("quotes and operators stay") << "\"a\" OR b*" << QStringList{"\"a\"", "or", "b*"};
  }
  void words() {
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QCOMPARE(searchWords(text), words);
  }

  void forms_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("forms");
    // The word as typed comes first, followed by the spelling with a blank between number and
    // unit.
    QTest::newRow("millilitres") << "500ml" << QStringList{"500ml", "500 ml"};
    QTest::newRow("decimal litres") << "1.5l" << QStringList{"1.5l", "1.5 l"};
    QTest::newRow("litres spelt ltr") << "2ltr" << QStringList{"2ltr", "2 ltr"};
    QTest::newRow("pack") << "6pk" << QStringList{"6pk", "6 pk"};
    QTest::newRow("kilograms") << "1kg" << QStringList{"1kg", "1 kg"};
    QTest::newRow("not a unit") << "500mg" << QStringList{"500mg"};
    QTest::newRow("no number") << "ml" << QStringList{"ml"};
    // A point must be followed by a digit to belong to the number, so this gets no second form.
    QTest::newRow("a point without decimals") << "1.l" << QStringList{"1.l"};
    QTest::newRow("a plain word") << "milk" << QStringList{"milk"};
  }
  void forms() {
    QFETCH(QString, word);
    QFETCH(QStringList, forms);
    QCOMPARE(wordForms(word), forms);
  }

  void searchLength_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("nameSearch");
    QTest::addColumn<bool>("tooShort");
    // Blanks around are not counted: two letters remain, one fewer than a name search needs.
    QTest::newRow("two letters") << " ab " << false << true;
    QTest::newRow("three letters") << "abc" << true << false;
    // Digits alone are neither a name search nor too short, so a short PLU can still be looked up.
    QTest::newRow("two digits") << "12" << false << false;
    QTest::newRow("many digits") << "5000112" << false << false;
    QTest::newRow("digits and a letter") << "500g" << true << false;
    // Empty text is not reported as too short; both answers are false.
    QTest::newRow("empty") << "  " << false << false;
  }
  void searchLength() {
    QFETCH(QString, text);
    QFETCH(bool, nameSearch);
    QFETCH(bool, tooShort);
    QCOMPARE(isNameSearch(text), nameSearch);
    QCOMPARE(isTooShortToSearch(text), tooShort);
  }

  void oneSlip_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("near");
    QTest::newRow("the same") << "milk"
                              << "milk" << true;
    // The rule has a direction: word may be the start of other, but not the reverse, as the "choc"
    // row further down shows.
    QTest::newRow("start of a longer word") << "choc"
                                            << "chocolate" << true;
    QTest::newRow("one changed") << "chocolete"
                                 << "chocolate" << true;
    QTest::newRow("one left out") << "choclate"
                                  << "chocolate" << true;
    QTest::newRow("one added") << "chocoolate"
                               << "chocolate" << true;
    // Both allowances at once: putting the missing o back gives chocolat, which is the start of
    // chocolates.
    QTest::newRow("one left out at the start of a longer word") << "choclat"
                                                                << "chocolates" << true;
    QTest::newRow("last one left out") << "chocolat"
                                       << "chocolate" << true;
    QTest::newRow("two changed") << "chacolete"
                                 << "chocolate" << false;
    // A swap changes two positions, c and o, and so counts as two slips.
    QTest::newRow("neighbours swapped") << "chcoolate"
                                        << "chocolate" << false;
    QTest::newRow("other word too short") << "chocolate"
                                          << "choc" << false;
    QTest::newRow("empty other") << "milk"
                                 << "" << false;
  }
  void oneSlip() {
    QFETCH(QString, word);
    QFETCH(QString, other);
    QFETCH(bool, near);
    QCOMPARE(oneSlipFrom(word, other), near);
  }

  void nearly_data() {
    QTest::addColumn<QStringList>("forms");
    QTest::addColumn<QString>("rowWords");
    QTest::addColumn<bool>("near");
    // The form may occur anywhere, here at the end of Chocolate, not just at the start of a word.
    QTest::newRow("occurs in the words") << QStringList{"late"} << " Chocolate Bar" << true;
    // The capital C must not count as a slip, or together with the missing o there would be two.
    QTest::newRow("one slip from a word") << QStringList{"choclate"} << " Milk Chocolate" << true;
    // 46g is one changed character from 45g, but a slip in an amount would offer another size, so
    // digits must match exactly.
    QTest::newRow("a word with a digit must occur") << QStringList{"46g"} << " Chocolate 45g" << false;
    // One changed letter from Bar, but with three letters a slip would let too many words match.
    QTest::newRow("too short for a slip") << QStringList{"bsr"} << " Chocolate Bar" << false;
    QTest::newRow("a second form occurs") << QStringList{"500ml", "500 ml"} << " Cola 500 ml" << true;
  }
  void nearly() {
    QFETCH(QStringList, forms);
    QFETCH(QString, rowWords);
    QFETCH(bool, near);
    QCOMPARE(nearlyMatches(forms, rowWords), near);
  }

  // copyWith replaces the text and keeps the filters. Equal queries must also hash equally, or a
  // hash lookup could miss one. The last three checks each change a single field: the final flag,
  // the department and the fourth field.
  void queriesCompareAndHashByEveryField() {
    const ProductQuery plain{"milk", QString("d1"), true, false, true};
    QCOMPARE(plain.copyWith("milk"), plain);
    QCOMPARE(qHash(plain.copyWith("milk")), qHash(plain));
    QCOMPARE(plain.copyWith("bread").text, QString("bread"));
    QCOMPARE(plain.copyWith("bread").departmentId, std::optional<QString>("d1"));
    QVERIFY(!(plain == ProductQuery{"milk", QString("d1"), true, false, false}));
    QVERIFY(!(plain == ProductQuery{"milk", std::nullopt, true, false, true}));
    QVERIFY(!(plain == ProductQuery{"milk", QString("d1"), true, true, true}));
  }
};

QTEST_GUILESS_MAIN(TestSearchWords)
#include "tst_search_words.moc"
