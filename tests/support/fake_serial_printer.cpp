#include "support/fake_serial_printer.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

FakeSerialPrinter::FakeSerialPrinter(QObject* parent) : QObject(parent) {
  char name[128] = {};
  if (openpty(&_master, &_slave, name, nullptr, nullptr) != 0) qFatal("FakeSerialPrinter: no pseudo-terminal");
  // Raw both ways, so no byte is translated or swallowed on the line.
  termios settings{};
  tcgetattr(_slave, &settings);
  cfmakeraw(&settings);
  tcsetattr(_slave, TCSANOW, &settings);
  fcntl(_master, F_SETFL, fcntl(_master, F_GETFL) | O_NONBLOCK);
  _port = QString::fromLocal8Bit(name);
  _notifier = std::make_unique<QSocketNotifier>(_master, QSocketNotifier::Read);
  connect(_notifier.get(), &QSocketNotifier::activated, this, &FakeSerialPrinter::read);
}

FakeSerialPrinter::~FakeSerialPrinter() {
  _notifier.reset();
  ::close(_master);
  ::close(_slave);
}

void FakeSerialPrinter::setStalled(bool stalled) { _notifier->setEnabled(!stalled); }

void FakeSerialPrinter::read() {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(_master, buffer, sizeof buffer);
    if (got <= 0) break;
    _received.append(buffer, got);
    // The till writes from another thread and can keep the line full for as
    // long as this loop reads: a printer that stalls stops here, not later.
    if (_stallAfter && _received.size() >= *_stallAfter) break;
  }
  while (_parsed + 3 <= _received.size()) {
    if (_received[_parsed] == 0x10 && _received[_parsed + 1] == 0x04) {
      const int question = quint8(_received[_parsed + 2]);
      _questions.append(question);
      if (!_silent) {
        const char answer = char(_answers.answerTo(question));
        (void)!::write(_master, &answer, 1);
      }
      _parsed += 3;
    } else {
      ++_parsed;
    }
  }
  if (_stallAfter && _received.size() >= *_stallAfter) _notifier->setEnabled(false);
}
