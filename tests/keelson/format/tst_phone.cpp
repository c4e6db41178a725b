// Phone numbers: national digits as typed, when a number is complete, the
// stored international form, and the display groups of stored numbers.
#include <QSet>
#include <QTest>

#include "keelson/format/phone.h"

using OptionalText = std::optional<QString>;
// Lets the tables hold a number that may be absent. An absent value and an empty string are
// different cells, which formatPhone's rows rely on.
Q_DECLARE_METATYPE(OptionalText)

class TestPhone : public QObject {
  Q_OBJECT
 private slots:
  // Everything but digits is removed first, then one leading zero in countries that dial one
  // before national numbers. Whatever remains is kept as typed, with no check of its length.
  void digitsOfDropsOneTrunkZero_data() {
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("digits");
    QTest::newRow("GB mobile with spaces") << "GB"
                                           << "07700 900 123"
                                           << "7700900123";
    // Only one zero goes: 007700900123 becomes 07700900123. Stripping all of them would hide a
    // mistyped number.
    QTest::newRow("GB two leading zeros") << "GB"
                                          << "00 7700 900123"
                                          << "07700900123";
    QTest::newRow("US brackets and hyphen") << "US"
                                            << "(212) 555-0123"
                                            << "2125550123";
    // US numbers have no trunk zero, so a leading zero is an ordinary digit and must stay.
    QTest::newRow("US keeps a leading zero") << "US"
                                             << "0212555012"
                                             << "0212555012";
    QTest::newRow("LK trunk zero") << "LK"
                                   << "071 234 5678"
                                   << "712345678";
    QTest::newRow("no digits") << "GB"
                               << "call me"
                               << "";
    // The single zero is taken as the trunk prefix, which leaves no national digits.
    QTest::newRow("lone zero") << "GB"
                               << "0"
                               << "";
  }
  void digitsOfDropsOneTrunkZero() {
    QFETCH(QString, country);
    QFETCH(QString, typed);
    QFETCH(QString, digits);
    QCOMPARE(PhoneCountry::of(country).digitsOf(typed), digits);
  }

  // The length is counted after the trunk zero is dropped and each country has its own range: 9
  // and 10 digits pass for GB, 7 passes for IE, and US takes 10 but not 9.
  void isCompleteCountsNationalDigits_data() {
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("complete");
    // A blank field counts as complete, so leaving the number out doesn't block a form. Callers
    // that require a number must test for that themselves.
    QTest::newRow("GB empty field") << "GB"
                                    << "" << true;
    QTest::newRow("GB only spaces") << "GB"
                                    << "  " << true;
    QTest::newRow("GB 0 and 9 digits") << "GB"
                                       << "0123456789" << true;
    QTest::newRow("GB 0 and 10 digits") << "GB"
                                        << "01234567890" << true;
    QTest::newRow("GB 0 and 6 digits") << "GB"
                                       << "0123456" << false;
    // With no zero to drop, all 11 digits count, one more than the 10 that pass above.
    QTest::newRow("GB 11 digits without 0") << "GB"
                                            << "12345678901" << false;
    // This also has no national digits, but something was typed, so it isn't treated like the
    // blank field.
    QTest::newRow("GB lone 0") << "GB"
                               << "0" << false;
    QTest::newRow("IE 0 and 10 digits") << "IE"
                                        << "01234567890" << false;
    QTest::newRow("IE 0 and 7 digits") << "IE"
                                       << "01234567" << true;
    QTest::newRow("US 10 digits") << "US"
                                  << "212 555 0123" << true;
    // The zero is counted here: the same text under GB rules would give 9 digits.
    QTest::newRow("US 0 counts as a digit") << "US"
                                            << "0212555012" << true;
    QTest::newRow("US 9 digits") << "US"
                                 << "212555012" << false;
  }
  void isCompleteCountsNationalDigits() {
    QFETCH(QString, country);
    QFETCH(QString, typed);
    QFETCH(bool, complete);
    QCOMPARE(PhoneCountry::of(country).isComplete(typed), complete);
  }

  // The stored form is a plus, the dial code and the national digits without spaces: 07700 900123
  // loses its zero and becomes +447700900123.
  void fullNumberIsInternational_data() {
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<OptionalText>("full");
    QTest::newRow("GB with spaces") << "GB"
                                    << "07700 900123" << OptionalText("+447700900123");
    QTest::newRow("IE") << "IE"
                        << "085 123 4567" << OptionalText("+353851234567");
    QTest::newRow("US") << "US"
                        << "(212) 555-0123" << OptionalText("+12125550123");
    // With no national digits there is no number to store, and the result is empty instead of a
    // bare +44.
    QTest::newRow("no digits") << "GB"
                               << "none" << OptionalText();
    QTest::newRow("only the trunk zero") << "IN"
                                         << "0" << OptionalText();
  }
  void fullNumberIsInternational() {
    QFETCH(QString, country);
    QFETCH(QString, typed);
    QFETCH(OptionalText, full);
    QCOMPARE(PhoneCountry::of(country).fullNumber(typed), full);
  }

  // The dial code and the count of digits after it choose the grouping. Where no grouping fits,
  // the digits are shown unbroken, so nothing stored is lost from view.
  void formatPhoneGroupsKnownCodes_data() {
    QTest::addColumn<OptionalText>("stored");
    QTest::addColumn<OptionalText>("shown");
    QTest::newRow("44 and 10 digits") << OptionalText("+447700900123") << OptionalText("+44 7700 900123");
    QTest::newRow("353 and 9 digits") << OptionalText("+353851234567") << OptionalText("+353 85 123 4567");
    QTest::newRow("1 and 10 digits") << OptionalText("+12125550123") << OptionalText("+1 212 555 0123");
    QTest::newRow("91 and 10 digits") << OptionalText("+919876543210") << OptionalText("+91 9876 543210");
    QTest::newRow("94 and 9 digits") << OptionalText("+94712345678") << OptionalText("+94 71 234 5678");
    // The code is known but 8 digits have no pattern, so only the dial code is set apart.
    QTest::newRow("44 and 8 digits") << OptionalText("+4412345678") << OptionalText("+44 12345678");
    QTest::newRow("unknown code") << OptionalText("+33123456789") << OptionalText("+33123456789");
    // Without a plus there is no dial code to read, and the text is shown as stored.
    QTest::newRow("national number") << OptionalText("07700900123") << OptionalText("07700900123");
    // Empty text becomes an absent value, so callers have one case to handle for nothing to show.
    QTest::newRow("empty") << OptionalText("") << OptionalText();
    QTest::newRow("none") << OptionalText() << OptionalText();
  }
  void formatPhoneGroupsKnownCodes() {
    QFETCH(OptionalText, stored);
    QFETCH(OptionalText, shown);
    QCOMPARE(formatPhone(stored), shown);
  }

  void countriesAreEqualByDialCode() {
    // The lookup ignores case, and the Isle of Man shares dial code 44 with GB, so the two compare
    // equal.
    const PhoneCountry isleOfMan = PhoneCountry::of("im");
    QCOMPARE(isleOfMan, PhoneCountry::of("GB"));
    // Countries that are not served fall back to 44, as does a null country code on the next line.
    QCOMPARE(PhoneCountry::of("FR"), PhoneCountry::of("GB"));
    QCOMPARE(PhoneCountry::of(QString()).dialCode, QString("44"));
    QCOMPARE(PhoneCountry::of("ie").dialCode, QString("353"));
    QVERIFY(!(PhoneCountry::of("US") == PhoneCountry::of("GB")));
    // A QSet needs equal values to hash alike. GB, IM and JE all reduce to 44 and IE adds 353, so
    // two entries remain; a hash over anything other than the dial code could leave more.
    const QSet<PhoneCountry> served{PhoneCountry::of("GB"), PhoneCountry::of("IM"), PhoneCountry::of("JE"),
                                    PhoneCountry::of("IE")};
    QCOMPARE(served.size(), 2);
  }
};

QTEST_GUILESS_MAIN(TestPhone)
#include "tst_phone.moc"
