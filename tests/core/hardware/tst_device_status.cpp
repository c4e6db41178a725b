// Device statuses and failures: each problem's sentence for each kind of
// device, which states are problems, the status's JSON and equality, and the
// text a HardwareException leaves in the device log.
#include <QTest>

#include "core/hardware/device_status.h"
#include "core/hardware/hardware_exception.h"

// Qt runs a slot once for each row that the slot of the same name with _data adds, so the column
// names and types there must match the QFETCH lines here.
class TestDeviceStatus : public QObject {
  Q_OBJECT

 private slots:
  // The same problem sentence serves several kinds of device, so the rows put the device's name
  // both at the start ("The card machine took too long") and in the middle ("The lid on the
  // receipt printer is open").
  void messageNamesTheDevice_data() {
    QTest::addColumn<DeviceProblem>("problem");
    QTest::addColumn<DeviceKind>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("lid of the printer") << DeviceProblem::lidOpen << DeviceKind::printer
                                        << QStringLiteral(
                                               "The lid on the receipt printer is open. Close it, then try again.");
    QTest::newRow("card machine too slow")
        << DeviceProblem::tookTooLong << DeviceKind::terminal
        << QStringLiteral("The card machine took too long. Check it, then try again.");
    QTest::newRow("display not set up") << DeviceProblem::notSetUp << DeviceKind::display
                                        << QStringLiteral("The customer display isn’t set up yet.");
    // This sentence names two devices: the drawer that was asked to open and the receipt printer
    // it needs.
    QTest::newRow("drawer without printer")
        << DeviceProblem::noPrinterForDrawer << DeviceKind::drawer
        << QStringLiteral("The cash drawer can’t open. Ask a manager to set up a receipt printer.");
    QTest::newRow("scanner busy elsewhere")
        << DeviceProblem::usedByAnotherProgram << DeviceKind::scanner
        << QStringLiteral("The scanner is being used by another program. Ask a manager to check its set-up.");
  }

  void messageNamesTheDevice() {
    QFETCH(DeviceProblem, problem);
    QFETCH(DeviceKind, kind);
    QFETCH(QString, message);
    QCOMPARE(deviceMessage(problem, kind), message);
  }

  void problemsWithoutPlaceholderReadTheSameForEveryKind() {
    for (const DeviceProblem problem : {DeviceProblem::drawerDidntOpen, DeviceProblem::cardService}) {
      for (const DeviceKind kind :
           {DeviceKind::printer, DeviceKind::drawer, DeviceKind::scanner, DeviceKind::terminal, DeviceKind::display}) {
        // The expected text is the template itself, so rewording it keeps this test passing, while
        // a placeholder that deviceMessage fills in would make it fail.
        QCOMPARE(deviceMessage(problem, kind), deviceMessageTemplate(problem));
      }
    }
  }

  void everyTemplateIsFilledIn() {
    // Walking the enum by number relies on its values running from 0 without gaps and on
    // cardService being the last. A problem added after cardService is not reached until this
    // bound moves.
    for (int i = 0; i <= int(DeviceProblem::cardService); ++i) {
      const QString message = deviceMessage(DeviceProblem(i), DeviceKind::printer);
      // A "{" left in the text is a placeholder nobody replaced. The message is passed along so a
      // failure shows which sentence it was.
      QVERIFY2(!message.isEmpty() && !message.contains(QLatin1Char('{')), qPrintable(message));
    }
  }

  void onlyOfflinePaperOutAndCoverOpenAreProblems_data() {
    QTest::addColumn<DeviceState>("state");
    QTest::addColumn<bool>("problem");
    QTest::newRow("ready") << DeviceState::ready << false;
    QTest::newRow("notSetUp") << DeviceState::notSetUp << false;
    QTest::newRow("offline") << DeviceState::offline << true;
    QTest::newRow("paperOut") << DeviceState::paperOut << true;
    QTest::newRow("coverOpen") << DeviceState::coverOpen << true;
    QTest::newRow("busy") << DeviceState::busy << false;
    QTest::newRow("unknown") << DeviceState::unknown << false;
  }

  void onlyOfflinePaperOutAndCoverOpenAreProblems() {
    QFETCH(DeviceState, state);
    QFETCH(bool, problem);
    // Nothing but the state is set, so isProblem() has to answer from the state alone, with the
    // message still at its default.
    DeviceStatus status;
    status.state = state;
    QCOMPARE(status.isProblem(), problem);
  }

  void problemStatusUsesThePrintersWording() {
    // Called without options, a problem status blocks sending and has neither a drawer pin nor a
    // detail.
    const DeviceStatus status = deviceProblemStatus(DeviceProblem::outOfPaper, DeviceState::paperOut);
    QVERIFY(status.isProblem());
    QVERIFY(status.blocksSend);
    QVERIFY(!status.drawerPin);
    QVERIFY(!status.detail);
    QCOMPARE(status.message, QStringLiteral("The receipt printer is out of paper. Put in a new roll, then try again."));

    // Options override the defaults by name: this one lets sending go on and records a detail,
    // while the pin stays unread.
    const DeviceStatus held = deviceProblemStatus(DeviceProblem::paused, DeviceState::offline,
                                                  {.blocksSend = false, .detail = QStringLiteral("PAUSED")});
    QVERIFY(!held.blocksSend);
    QCOMPARE(held.detail, QStringLiteral("PAUSED"));
  }

  void jsonHasTheDrawerPinOnlyWhenRead() {
    // The detail is set on purpose: the JSON below has to leave it out.
    DeviceStatus status =
        deviceProblemStatus(DeviceProblem::lidOpen, DeviceState::coverOpen, {.detail = QStringLiteral("answer 04")});
    // Comparing the dumped text also fixes the order of the keys, which comparing the parsed
    // values need not do.
    QCOMPARE(status.toJson().dump(),
             OrderedJson({{"state", "coverOpen"}, {"message", status.message.toStdString()}}).dump());
    // False is a reading, unlike an empty pin, so the key now appears with the value false instead
    // of being left out.
    status.drawerPin = false;
    QCOMPARE(
        status.toJson().dump(),
        OrderedJson({{"state", "coverOpen"}, {"message", status.message.toStdString()}, {"drawerPin", false}}).dump());
    // The text form stays at state and message, even with a pin and a detail set.
    QCOMPARE(status.toString(), QStringLiteral("coverOpen: ") + status.message);
  }

  void statusesDifferingOnlyInDetailAreNotEqual() {
    const DeviceStatus a = deviceProblemStatus(DeviceProblem::notAnswering, DeviceState::offline);
    DeviceStatus b = a;
    QCOMPARE(a, b);
    // Equal statuses must hash alike, or a hash container would store them twice.
    QCOMPARE(qHash(a), qHash(b));
    b.detail = QStringLiteral("refused");
    QVERIFY(a != b);
    DeviceStatus low = a;
    // A pin read as false differs from a pin never read.
    low.drawerPin = false;
    QVERIFY(low != a);
    // Unequal values may share a hash in general. This check pins down that the drawer pin goes
    // into it.
    QVERIFY(qHash(low) != qHash(a));
  }

  void exceptionTextCarriesCodeMessageAndDetail() {
    // With no options given, the text has no brackets at the end and the exception carries no
    // state.
    const HardwareException plain =
        deviceProblem(DeviceKind::terminal, DeviceProblem::tookTooLong, QStringLiteral("timeout"));
    QCOMPARE(plain.toString(), QStringLiteral("timeout: The card machine took too long. Check it, then try again."));
    // what() has to hold UTF-8, because fromStdString decodes it as such.
    QCOMPARE(QString::fromStdString(plain.what()), plain.toString());
    QVERIFY(!plain.state());

    const HardwareException detailed =
        deviceProblem(DeviceKind::printer, DeviceProblem::outOfPaper, QStringLiteral("paperOut"),
                      {.detail = QStringLiteral("answers 00 60 00"), .state = DeviceState::paperOut});
    // The parts come in the order code, message, detail, with the detail in brackets: "paperOut: …
    // (answers 00 60 00)".
    QCOMPARE(detailed.toString(),
             QStringLiteral("paperOut: ") + detailed.message() + QStringLiteral(" (answers 00 60 00)"));
    QCOMPARE(detailed.state(), DeviceState::paperOut);
  }

  void exceptionIsShownToStaffUnchanged() {
    // Wrapping the exception directly gives the same kind of pointer a catch block would get,
    // without a throw.
    const auto error = std::make_exception_ptr(
        deviceProblem(DeviceKind::printer, DeviceProblem::notConfirmed, QStringLiteral("not-confirmed")));
    QVERIFY(isUserFacing(error));
    // Staff see the plain sentence: the code "not-confirmed", which toString() would put in front,
    // is left out.
    QCOMPARE(friendlyError(error), deviceMessage(DeviceProblem::notConfirmed, DeviceKind::printer));
  }
};

QTEST_GUILESS_MAIN(TestDeviceStatus)
#include "tst_device_status.moc"
