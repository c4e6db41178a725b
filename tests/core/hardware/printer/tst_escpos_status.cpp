// The printer's answers to the three DLE EOT questions read as one status:
// which answer pattern means which state, which rule wins when several apply,
// the drawer sensor bit, and that no other bit changes the reading.
#include <QTest>

#include <optional>

#include "core/hardware/printer/escpos_status.h"

namespace {

using Answer = std::optional<int>;

// The two ready texts are pinned word for word, while the problem texts below come from
// deviceMessage, so those rows check which problem was chosen and not its wording.
const QString kReady = QStringLiteral("Ready");
const QString kLow = QStringLiteral("Ready · paper is running low");
const QString kLid = deviceMessage(DeviceProblem::lidOpen, DeviceKind::printer);
const QString kPaper = deviceMessage(DeviceProblem::outOfPaper, DeviceKind::printer);
const QString kOffline = deviceMessage(DeviceProblem::notAnswering, DeviceKind::printer);

// -1 stands for a question the printer did not answer.
Answer answer(int value) { return value < 0 ? std::nullopt : Answer(value); }

}  // namespace

// One table fixes the meaning and priority of chosen answers, and an exhaustive sweep then shows
// that the remaining bits have no effect. The order the table pins down is: no printer status,
// cover open, paper out, offline, paper low, ready.
class TestEscPosStatus : public QObject {
  Q_OBJECT

 private slots:
  void questionsAreDleEot() {
    // The third byte is the question's number: 1 for printer status, 2 for the offline cause, 4
    // for the paper sensor.
    QCOMPARE(statusQuery(kPrinterStatusQuestion), QByteArray("\x10\x04\x01", 3));
    QCOMPARE(statusQuery(kOfflineCauseQuestion), QByteArray("\x10\x04\x02", 3));
    QCOMPARE(statusQuery(kPaperSensorQuestion), QByteArray("\x10\x04\x04", 3));
  }

  void answersReadAsStatus_data() {
    QTest::addColumn<int>("offlineCause");
    QTest::addColumn<int>("paperSensor");
    QTest::addColumn<int>("printerStatus");
    QTest::addColumn<DeviceState>("state");
    QTest::addColumn<QString>("message");
    // -1: no drawer reading.
    QTest::addColumn<int>("drawerPin");
    // Arguments follow decodeStatus, cause then paper then printer, and not the numbers of the
    // questions.
    auto row = [](const char* name, int cause, int paper, int printer, DeviceState state, const QString& message,
                  int pin) { QTest::newRow(name) << cause << paper << printer << state << message << pin; };
    // Bits the printer always sets (02 and 10 in every answer) are ignored.
    row("all clear", 0x12, 0x12, 0x12, DeviceState::ready, kReady, 0);
    row("all zero", 0x00, 0x00, 0x00, DeviceState::ready, kReady, 0);
    row("drawer pin high", 0x00, 0x00, 0x04, DeviceState::ready, kReady, 1);
    // Either near-end bit, 04 or 08, is enough for the warning, and the state stays ready.
    row("paper near end (04)", 0x00, 0x04, 0x00, DeviceState::ready, kLow, 0);
    row("paper near end (08)", 0x00, 0x08, 0x00, DeviceState::ready, kLow, 0);
    row("paper near end (0C)", 0x00, 0x0C, 0x00, DeviceState::ready, kLow, 0);
    row("paper out (20)", 0x00, 0x20, 0x00, DeviceState::paperOut, kPaper, 0);
    row("paper out (40)", 0x00, 0x40, 0x00, DeviceState::paperOut, kPaper, 0);
    row("paper out (60)", 0x00, 0x60, 0x00, DeviceState::paperOut, kPaper, 0);
    row("paper out and near end", 0x00, 0x6C, 0x00, DeviceState::paperOut, kPaper, 0);
    // Bit 20 of the offline cause means paper out even though the paper sensor reports nothing.
    row("stopped for paper", 0x20, 0x00, 0x08, DeviceState::paperOut, kPaper, 0);
    row("cover open", 0x04, 0x00, 0x08, DeviceState::coverOpen, kLid, 0);
    row("cover open beats paper out", 0x04, 0x60, 0x00, DeviceState::coverOpen, kLid, 0);
    // 24 is 20 + 04, so both causes arrive in the same answer and the cover wins.
    row("cover open beats stopped for paper", 0x24, 0x00, 0x00, DeviceState::coverOpen, kLid, 0);
    row("offline", 0x00, 0x00, 0x08, DeviceState::offline, kOffline, 0);
    // 0C is 08 + 04: the offline bit and the drawer pin are read independently, so an offline
    // printer still gives a pin.
    row("offline with drawer pin", -1, -1, 0x0C, DeviceState::offline, kOffline, 1);
    row("paper out beats offline", 0x00, 0x60, 0x0C, DeviceState::paperOut, kPaper, 1);
    row("offline beats paper low", 0x00, 0x0C, 0x08, DeviceState::offline, kOffline, 0);
    row("error bit not read", 0x40, 0x00, 0x00, DeviceState::ready, kReady, 0);
    row("paper feed button not read", 0x08, 0x00, 0x00, DeviceState::ready, kReady, 0);
    // A missing cause or paper answer counts as nothing to report; only a missing printer status
    // makes the printer offline.
    row("only printer status", -1, -1, 0x00, DeviceState::ready, kReady, 0);
    row("no offline cause", -1, 0x60, 0x00, DeviceState::paperOut, kPaper, 0);
    row("no paper sensor", 0x20, -1, 0x04, DeviceState::paperOut, kPaper, 1);
    row("no printer status", 0x00, 0x00, -1, DeviceState::offline, kOffline, -1);
    // Without a printer status the other two answers are disregarded, even an open cover.
    row("no printer status, cover open", 0x04, 0x60, -1, DeviceState::offline, kOffline, -1);
    row("no answers", -1, -1, -1, DeviceState::offline, kOffline, -1);
  }

  void answersReadAsStatus() {
    QFETCH(int, offlineCause);
    QFETCH(int, paperSensor);
    QFETCH(int, printerStatus);
    QFETCH(DeviceState, state);
    QFETCH(QString, message);
    QFETCH(int, drawerPin);
    const DeviceStatus status = decodeStatus(answer(offlineCause), answer(paperSensor), answer(printerStatus));
    QCOMPARE(status.state, state);
    QCOMPARE(status.message, message);
    // Three outcomes are kept apart: no reading, low and high. A missing answer must not turn into
    // a low pin.
    QCOMPARE(status.drawerPin, drawerPin < 0 ? std::nullopt : std::optional<bool>(drawerPin == 1));
    // Checked for every row, whatever its state.
    QVERIFY(status.blocksSend);
    QVERIFY(!status.detail);
  }

  // Every value of each answer reads the same as the bits the till looks at.
  void onlyTheDocumentedBitsCount() {
    // These values fill the other two answers, so the sweep also runs while cover, paper, offline
    // or drawer bits are set there.
    const int others[] = {0x00, 0x04, 0x08, 0x0C, 0x20, 0x24, 0x60, 0x6C};
    for (int value = 0; value < 256; ++value) {
      for (const int other : others) {
        // The mask keeps cover (04) and paper stop (20). For example, 5A & 24 is 0, so 5A must
        // read exactly like 00.
        QCOMPARE(decodeStatus(value, other, other), decodeStatus(value & 0x24, other, other));
        // 6C is 60 + 0C, the paper-out and near-end pairs.
        QCOMPARE(decodeStatus(other, value, other), decodeStatus(other, value & 0x6C, other));
        // 0C is the offline bit 08 and the drawer pin 04.
        QCOMPARE(decodeStatus(other, other, value), decodeStatus(other, other, value & 0x0C));
      }
    }
  }
};

QTEST_GUILESS_MAIN(TestEscPosStatus)
#include "tst_escpos_status.moc"
