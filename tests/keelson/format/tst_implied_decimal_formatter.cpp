// The money field's input rule: typed digits fill an amount from the right
// with two implied decimals and the caret stays at the end, in the rule itself
// and on a real text field.
#include <QTest>

#include "keelson/format/implied_decimal_formatter.h"
#include "support/qml_harness.h"

// Checks the money rule at two levels. The table calls impliedDecimalEdit directly with the text
// as it stands after an edit, and the second test sends keys to a QML TextField with an
// ImpliedDecimalFormatter as its target. Both expect the digits to be read again from scratch on
// each edit, with the last two as decimals.
class TestImpliedDecimalFormatter : public QObject {
  Q_OBJECT
 private slots:
  void editBecomesMoneyWithCaretAtEnd_data() {
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::newRow("first digit") << "1"
                                 << "0.01" << 4;
    QTest::newRow("digit typed after the text") << "0.123"
                                                << "1.23" << 4;
    // The point is ignored wherever the edit left it: 1.523 gives the digits 1523, hence 15.23
    // with the caret after its five characters.
    QTest::newRow("digit typed in the middle") << "1.523"
                                               << "15.23" << 5;
    QTest::newRow("last digit deleted") << "1.2"
                                        << "0.12" << 4;
    QTest::newRow("everything deleted") << ""
                                        << "" << 0;
    QTest::newRow("zeros only") << "0.00"
                                << "" << 0;
    QTest::newRow("pasted with a symbol") << "£12.50"
                                          << "12.50" << 5;
    // Eight digits are the limit. The ninth is dropped from the right, so the amount stays as it
    // was.
    QTest::newRow("ninth digit") << "999999.999"
                                 << "999999.99" << 9;
  }
  void editBecomesMoneyWithCaretAtEnd() {
    QFETCH(QString, edited);
    QFETCH(QString, text);
    QFETCH(int, caret);
    QCOMPARE(impliedDecimalEdit(edited), (MoneyFieldEdit{text, caret}));
  }

  void textFieldFillsFromTheRight() {
    QmlHarness harness;
    QVERIFY2(harness.load(R"(
      import QtQuick
      import QtQuick.Controls
      import Vantrel
      Item {
        TextField { id: amount; objectName: "amount"; focus: true; width: 300 }
        ImpliedDecimalFormatter { target: amount }
      }
    )"),
             qPrintable(harness.errors()));
    QQuickItem* field = harness.find("amount");
    QVERIFY(field);
    // Keys go to the item with active focus, so this must come before the typing.
    field->forceActiveFocus();

    harness.type("1");
    QCOMPARE(field->property("text").toString(), QString("0.01"));
    harness.type("23");
    QCOMPARE(field->property("text").toString(), QString("1.23"));
    QCOMPARE(field->property("cursorPosition").toInt(), 4);
    // A letter adds no digit, so the digits stay 123 and the text returns to 1.23.
    harness.type("x");
    QCOMPARE(field->property("text").toString(), QString("1.23"));
    harness.key(Qt::Key_Backspace);
    QCOMPARE(field->property("text").toString(), QString("0.12"));

    // Text set by the field's owner is left as it is.
    field->setProperty("text", "7");
    harness.settle();
    // Run through the input rule, 7 would have become 0.07.
    QCOMPARE(field->property("text").toString(), QString("7"));
  }
};

QTEST_MAIN(TestImpliedDecimalFormatter)
#include "tst_implied_decimal_formatter.moc"
