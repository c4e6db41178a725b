// The session's receipt printer is the devices' printer of the moment: when
// staff set up another printer, whoever holds it is told of the new one.
#include <QSignalSpy>
#include <QTest>

#include "app/session/device_providers.h"
#include "core/hardware/till_devices.h"
#include "support/task_wait.h"

class TestReceiptPrinterProvider : public QObject {
  Q_OBJECT

 private slots:
  void followsThePrinterSetUp() {
    ProviderContainer container;
    auto printer = container.read(receiptPrinterProvider);
    auto devices = container.read(tillDevicesProvider);
    const auto before = printer->value();
    QVERIFY(before);
    QCOMPARE(before, devices->printer());

    QSignalSpy told(printer.get(), &ValueNotifier::changed);
    HardwareConfig practice = devices->config();
    practice.printer = PrinterDriver::practice;
    awaitTask(container.read(hardwareConfigProvider)->save(practice));
    QCOMPARE(told.count(), 1);
    QVERIFY(printer->value() != before);
    QCOMPARE(printer->value(), devices->printer());
  }
};

QTEST_MAIN(TestReceiptPrinterProvider)
#include "tst_receipt_printer_provider.moc"
