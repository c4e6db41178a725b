/*
 * Shows a frameless white window with a centred title on the chosen monitor, waits, then removes
 * it. A missing or unplugged monitor is reported by throwing, which reaches whoever awaits the
 * task.
 */
#include "features/hardware/presentation/display_test_window.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QRasterWindow>
#include <QScreen>

#include <stdexcept>

namespace {

class DisplayTestWindow final : public QRasterWindow {
 public:
  explicit DisplayTestWindow(QScreen* screen) {
    setObjectName(QStringLiteral("display-test"));
    setTitle(QStringLiteral("Customer display"));
    setFlag(Qt::FramelessWindowHint);
    setScreen(screen);
    setGeometry(screen->geometry());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRect(QPoint(0, 0), size()), Qt::white);
    QFont font = painter.font();
    // A twelfth of the height, but at least 24 pixels: a 1080-pixel screen gets 90, a 240-pixel
    // one gets 24 rather than 20.
    font.setPixelSize(std::max(24, height() / 12));
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(QPoint(0, 0), size()), Qt::AlignCenter, title());
  }
};

QScreen* screenOf(const MonitorInfo& monitor) {
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->name() == monitor.id) return screen;
  return nullptr;
}

}  // namespace

QCoro::Task<> showDisplayTest(std::optional<MonitorInfo> monitor) {
  if (!monitor) throw std::runtime_error("no screen for the customer display");
  QScreen* screen = screenOf(*monitor);
  if (!screen) throw std::runtime_error("the customer display's screen is not plugged in");
  // The QPointer turns null if the window is destroyed during the wait, and deleting null does
  // nothing.
  QPointer<DisplayTestWindow> window = new DisplayTestWindow(screen);
  window->show();
  co_await sleepFor(kDisplayTestFor);
  // A screen unplugged meanwhile takes its windows with it.
  delete window.data();
}
