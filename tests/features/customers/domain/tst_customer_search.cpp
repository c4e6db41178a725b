// What staff type in the customer search bar, and phone numbers turned into
// the international form customers are stored under.
#include <QTest>

#include "features/customers/domain/customer_search.h"

using Number = std::optional<qint64>;
using Phone = std::optional<QString>;

// Checks how typed text is read in three ways: as a phone number to store, as a search with
// possible customer and staff numbers, and as the starting values of a new customer form. Each
// reading takes the raw text by itself, and only the phone and form readings are also given a
// country or dial code. An empty optional means that the text is not such a number, which is an
// ordinary answer and not an error.
class TestCustomerSearch : public QObject {
  Q_OBJECT
 private slots:
  // A number with a country code is read by that code, and the shop's country matters only for
  // national numbers. Blanks, brackets and hyphens are ignored.
  void phonesAreNormalisedForTheShopsCountry_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Phone>("stored");
    QTest::addColumn<QString>("country");
    const Phone mobile("+447700900123");
    QTest::newRow("GB national with blanks") << "07700 900 123" << mobile << "GB";
    QTest::newRow("GB plus form with trunk zero") << "+44 (0)7700 900123" << mobile << "GB";
    QTest::newRow("GB double zero") << "0044 7700 900123" << mobile << "GB";
    // The leading 00 stands for +, then 44 is the country code and the 0 after it is dropped: 00
    // 44 0 7700900123 becomes +447700900123.
    QTest::newRow("GB double zero with trunk zero") << "00440 7700900123" << mobile << "GB";
    // Without its 0 this leaves 163296000, nine digits, which is enough. The short row below
    // leaves 770090, six digits, and is refused.
    QTest::newRow("GB nine national digits") << "01632 96000" << Phone("+44163296000") << "GB";
    QTest::newRow("GB country code in lower case") << "07700900123" << mobile << "gb";
    // A GB number without its 0 is refused and not guessed at, and LK does the same. IN differs:
    // ten digits alone are accepted there.
    QTest::newRow("GB without trunk zero") << "7700900123" << Phone() << "GB";
    QTest::newRow("GB too short") << "0770090" << Phone() << "GB";
    QTest::newRow("IN ten digits") << "98765 43210" << Phone("+919876543210") << "IN";
    QTest::newRow("IN with trunk zero") << "098765-43210" << Phone("+919876543210") << "IN";
    QTest::newRow("IN plus form with trunk zero") << "+91 0 98765 43210" << Phone("+919876543210") << "IN";
    QTest::newRow("LK national") << "071 234 5678" << Phone("+94712345678") << "LK";
    QTest::newRow("LK without trunk zero") << "712345678" << Phone() << "LK";
    // National numbers of other countries are refused because no rule for them applies, but the
    // next row shows that the same number is taken once it has +33.
    QTest::newRow("other country national") << "06 12 34 56 78" << Phone() << "FR";
    QTest::newRow("other country in plus form") << "+33 6 12 34 56 78" << Phone("+33612345678") << "FR";
    QTest::newRow("Irish trunk zero dropped") << "+353 0 87 123 4567" << Phone("+353871234567") << "GB";
    // The 0 after the country code is dropped only for certain countries. After +353 it goes, but
    // after +1 it stays as part of the number, giving +102125550100.
    QTest::newRow("other trunk zero kept") << "+1 0 212 555 0100" << Phone("+102125550100") << "GB";
    QTest::newRow("plus then zero") << "+0 7700 900123" << Phone() << "GB";
    // These are 17 digits, over the 15 an international number may have. At the other end,
    // +4412345 with seven digits passes and +441234 with six does not.
    QTest::newRow("too long") << "+44 7700 900123 45678" << Phone() << "GB";
    QTest::newRow("shortest") << "+44 12345" << Phone("+4412345") << "GB";
    QTest::newRow("too short") << "+44 1234" << Phone() << "GB";
    QTest::newRow("letters only") << "call me" << Phone() << "GB";
    QTest::newRow("empty") << "" << Phone() << "GB";
  }
  void phonesAreNormalisedForTheShopsCountry() {
    QFETCH(QString, typed);
    QFETCH(Phone, stored);
    QFETCH(QString, country);
    QCOMPARE(normalisePhone(typed, country), stored);
  }

  // Being ready to search does not depend on being a number: "abc" and the ten digits are ready
  // with both numbers empty.
  void searchesStartOnceTheTextIsEnough_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<Number>("customerNumber");
    QTest::addColumn<Number>("staffNumber");
    QTest::newRow("two letters") << "ab" << false << Number() << Number();
    QTest::newRow("three letters") << "abc" << true << Number() << Number();
    // The leading zero rules out a customer number, so this is judged as a phone, and 123 is too
    // few digits for one.
    QTest::newRow("leading zero, three digits") << "0123" << false << Number() << Number();
    QTest::newRow("hash and a digit") << "#7" << true << Number(7) << Number();
    QTest::newRow("three digits") << "123" << true << Number(123) << Number();
    // Staff numbers run from 1000 to 999999. The rows for 999 and 1000000 fall just outside and
    // stay valid customer numbers.
    QTest::newRow("staff id") << " 1000 " << true << Number(1000) << Number(1000);
    QTest::newRow("largest staff id") << "#999999" << true << Number(999999) << Number(999999);
    QTest::newRow("too big for staff") << "1000000" << true << Number(1000000) << Number();
    QTest::newRow("too small for staff") << "999" << true << Number(999) << Number();
    QTest::newRow("ten digits") << "1234567890" << true << Number() << Number();
    // Leading zeros do not count towards a phone's length: 0 1234 5 leaves 12345, five digits and
    // enough, while (0) 12-34 leaves 1234 and must wait.
    QTest::newRow("phone with five significant digits") << "0 1234 5" << true << Number() << Number();
    QTest::newRow("phone with four significant digits") << "(0) 12-34" << false << Number() << Number();
    QTest::newRow("blank") << "   " << false << Number() << Number();
  }
  void searchesStartOnceTheTextIsEnough() {
    QFETCH(QString, typed);
    QFETCH(bool, ready);
    QFETCH(Number, customerNumber);
    QFETCH(Number, staffNumber);
    QCOMPARE(customerSearchReady(typed), ready);
    QCOMPARE(parseCustomerNumber(typed), customerNumber);
    QCOMPARE(parseStaffNumber(typed), staffNumber);
  }

  // At most one of the two fields is filled in these rows. The dial code comes without +, and it
  // is cut from the text only when typed after + or 00.
  void theNewCustomerFormStartsFromWhatWasTyped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("dialCode");
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("phone");
    QTest::newRow("nothing") << "  "
                             << "44"
                             << ""
                             << "";
    QTest::newRow("the shop's own code with +") << " +44 7700 900123"
                                                << "44"
                                                << ""
                                                << "7700 900123";
    // 00 and 44 are cut, and brackets and hyphen go, but the blank between the groups stays: "7700
    // 900123". The field is for staff to read and edit, unlike the stored form.
    QTest::newRow("the shop's own code with 00") << "0044 (7700) 900-123"
                                                 << "44"
                                                 << ""
                                                 << "7700 900123";
    QTest::newRow("a trunk 0 is kept") << "07700 900123"
                                       << "44"
                                       << ""
                                       << "07700 900123";
    // Only the + is lost. Cutting the 1 as well would leave digits that look like a number of the
    // shop's own country.
    QTest::newRow("another country keeps its digits") << "+1 555 0100"
                                                      << "44"
                                                      << ""
                                                      << "1 555 0100";
    // Plain digits count as a phone even when short. With # in front, as in the last row, they are
    // a customer number and fill nothing.
    QTest::newRow("digits alone are a phone") << "42"
                                              << "44"
                                              << ""
                                              << "42";
    QTest::newRow("words are the nickname") << "Big Dave "
                                            << "44"
                                            << "Big Dave"
                                            << "";
    QTest::newRow("an e-mail fills nothing") << "sam@example.com"
                                             << "44"
                                             << ""
                                             << "";
    QTest::newRow("a customer number with #") << "#42"
                                              << "44"
                                              << ""
                                              << "";
  }
  void theNewCustomerFormStartsFromWhatWasTyped() {
    QFETCH(QString, typed);
    QFETCH(QString, dialCode);
    QFETCH(QString, nickname);
    QFETCH(QString, phone);
    // The whole struct is compared, so text landing in the wrong field fails as well as text that
    // is missing.
    QCOMPARE(newCustomerPrefill(typed, dialCode), (NewCustomerPrefill{nickname, phone}));
  }
};

QTEST_GUILESS_MAIN(TestCustomerSearch)
#include "tst_customer_search.moc"
