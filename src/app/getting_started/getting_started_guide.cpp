// The guide's rows, its scanner detection and its buttons.
#include "app/getting_started/getting_started_guide.h"

#include <qcoro/qcorosignal.h>
#include <QPointer>
#include <QQuickItem>
#include <QVariantMap>

#include "keelson/errors.h"
#include "keelson/widgets/dialog_opening.h"

namespace {
// The checklist's order.
constexpr std::array<DeviceKind, 5> kRows{DeviceKind::printer, DeviceKind::drawer, DeviceKind::terminal,
                                          DeviceKind::scanner, DeviceKind::display};

QString rowName(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::printer:
      return QStringLiteral("Receipt printer");
    case DeviceKind::drawer:
      return QStringLiteral("Cash drawer");
    case DeviceKind::terminal:
      return QStringLiteral("Card machine");
    case DeviceKind::scanner:
      return QStringLiteral("Barcode scanner");
    case DeviceKind::display:
      return QStringLiteral("Customer display");
  }
  // Reached only by a value outside the five kinds, which gives an empty name.
  return {};
}

// These words become part of each row's "key" in rowsForView, for example
// "getting-started-drawer", so changing one changes the key the view receives, while the names in
// rowName can be reworded freely.
QString kindName(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::printer:
      return QStringLiteral("printer");
    case DeviceKind::drawer:
      return QStringLiteral("drawer");
    case DeviceKind::terminal:
      return QStringLiteral("terminal");
    case DeviceKind::scanner:
      return QStringLiteral("scanner");
    case DeviceKind::display:
      return QStringLiteral("display");
  }
  return {};
}

QString deviceIcon(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::printer:
      return QStringLiteral("print");
    case DeviceKind::drawer:
      return QStringLiteral("point_of_sale");
    case DeviceKind::terminal:
      return QStringLiteral("credit_card");
    case DeviceKind::scanner:
      return QStringLiteral("qr_code_scanner");
    case DeviceKind::display:
      return QStringLiteral("tv");
  }
  return {};
}
}  // namespace

GettingStartedGuide::GettingStartedGuide(QString mainLabel, GuideDiagnostics& diagnostics, QObject* parent)
    : QObject(parent), _mainLabel(std::move(mainLabel)), _diagnostics(diagnostics) {}

// Shop "Corner" with till 3 gives "Corner - Till 3". A missing or empty shop name leaves "Till 3",
// and a missing number leaves the word "Till" with nothing after it.
QString GettingStartedGuide::tillLabel() const {
  const QString till = QStringLiteral("Till ") + (_tillNumber ? QString::number(*_tillNumber) : QString());
  if (!_shopName || _shopName->isEmpty()) return till;
  return *_shopName + QStringLiteral(" - ") + till;
}

void GettingStartedGuide::setTill(std::optional<QString> shopName, std::optional<int> tillNumber) {
  _shopName = std::move(shopName);
  _tillNumber = tillNumber;
  // Sent on every call, even with the same values, unlike setLight and setCardMachineLinked, which
  // stay quiet when nothing changed.
  emit tillChanged();
}

void GettingStartedGuide::setLight(DeviceKind kind, std::optional<DeviceLight> light) {
  // The kind's numeric value is the slot index, so the DeviceKind values have to stay within the
  // five slots of _lights; rows() reads them back the same way.
  auto& slot = _lights[static_cast<std::size_t>(kind)];
  if (slot == light) return;
  slot = std::move(light);
  emit rowsChanged();
}

void GettingStartedGuide::setCardMachineLinked(bool linked) {
  if (_cardLinked == linked) return;
  _cardLinked = linked;
  emit rowsChanged();
}

// Works the rows out afresh from the stored lights, the link flag and the seen scan, so a setter
// only has to store its value and emit rowsChanged.
QList<GuideRow> GettingStartedGuide::rows() const {
  QList<GuideRow> rows;
  for (DeviceKind kind : kRows) {
    const std::optional<DeviceLight>& light = _lights[static_cast<std::size_t>(kind)];
    // A scan seen at the till proves the scanner whatever its light says.
    const bool scanned = kind == DeviceKind::scanner && _scannerSeen;
    const bool active = scanned || (light && light->light == Light::active);
    // Active is settled first, so a scan already seen turns the scanner row green even while its
    // light reports a problem.
    const bool problem = !active && light && light->light == Light::problem;
    const QString words = light ? light->words.value_or(QString()) : QString();

    // Words for a device that is neither active nor in trouble. They win over the light's own
    // words, which such a row shows only for the printer, the drawer and a linked card machine.
    std::optional<QString> offWords;
    if (kind == DeviceKind::terminal && !_cardLinked) offWords = QStringLiteral("Not linked");
    if (kind == DeviceKind::scanner) offWords = QStringLiteral("No scan yet");
    if (kind == DeviceKind::display) offWords = QStringLiteral("Not open");

    QString status;
    if (active) {
      status = QStringLiteral("Active");
    } else if (problem) {
      status = words;
    } else if (offWords) {
      status = *offWords;
    } else {
      status = words;
    }
    // A printer whose light has not been read has no words and no off words, so it ends here.
    if (status.isEmpty()) status = QStringLiteral("Checking");

    GuideRow row;
    row.kind = kind;
    row.name = rowName(kind);
    row.status = status;
    row.tone = active ? QStringLiteral("green") : problem ? QStringLiteral("amber") : QStringLiteral("neutral");
    row.chipIcon = active    ? QStringLiteral("check_circle")
                   : problem ? QStringLiteral("error")
                             : QStringLiteral("remove_circle");
    // The scanner reads "Check" in every state; the other rows change to "Set up" when they are
    // neither active nor a problem.
    row.button = active || problem || kind == DeviceKind::scanner ? QStringLiteral("Check") : QStringLiteral("Set up");
    rows.append(row);
  }
  return rows;
}

QVariantList GettingStartedGuide::rowsForView() const {
  QVariantList list;
  for (const GuideRow& row : rows()) {
    // The kind crosses to the view as a plain number, the form in which openDevice takes it back.
    list.append(QVariantMap{{QStringLiteral("kind"), static_cast<int>(row.kind)},
                            {QStringLiteral("key"), QStringLiteral("getting-started-") + kindName(row.kind)},
                            {QStringLiteral("name"), row.name},
                            {QStringLiteral("status"), row.status},
                            {QStringLiteral("tone"), row.tone},
                            {QStringLiteral("chipIcon"), row.chipIcon},
                            {QStringLiteral("deviceIcon"), deviceIcon(row.kind)},
                            {QStringLiteral("button"), row.button}});
  }
  return list;
}

// Tells a scanner from typing by speed. Characters at 0, 50, 100 and 150 ms take _run from 1 to 4,
// and Enter at 200 ms then counts as a scan. A gap of 300 ms before the third character would
// restart the run at 1, and the same Enter would find only 2.
bool GettingStartedGuide::keyPressed(int key, const QString& text) {
  const auto now = clockSeam().steadyNow();
  const bool fast = _lastKey && now - *_lastKey <= kFastKey;
  // Set for every key, also those that add nothing to the run, so the next gap is measured from
  // the latest key of any sort.
  _lastKey = now;
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // Enter itself must come within kFastKey too; a quick run followed by a slow Enter is not a
    // scan.
    const bool scan = fast && _run >= kScanRun;
    // Cleared after each Enter, scan or not, so characters from before it cannot count towards the
    // next code.
    _run = 0;
    // Only the first scan changes the rows; later ones are still consumed through the return
    // value.
    if (scan && !_scannerSeen) {
      _scannerSeen = true;
      emit rowsChanged();
    }
    return scan;
  }
  // Keys without printable text, such as Shift, leave the run as it stands. A slow character
  // starts a new run as its first member, hence 1 and not 0.
  if (!text.isEmpty() && text.at(0).isPrint()) _run = fast ? _run + 1 : 1;
  return false;
}

void GettingStartedGuide::openDevice(int kind) {
  // The number comes from the view, so it is checked before the cast. The test relies on the
  // DeviceKind values running from 0 to 4.
  if (kind < 0 || kind >= static_cast<int>(kRows.size())) return;
  // Not waited for: the coroutine runs on after its task object is dropped, and open() catches its
  // own failures, so none is lost here.
  [[maybe_unused]] auto opening = open(static_cast<DeviceKind>(kind));
}

void GettingStartedGuide::attach(QQuickItem* view) { _view = view; }

QCoro::Task<void> GettingStartedGuide::open(DeviceKind kind) {
  // The view may close while the approval is asked; the diagnostics outlive it.
  GuideDiagnostics& diagnostics = _diagnostics;
  // Held in the coroutine itself, so nothing after the first wait reads a member of the guide. The
  // pointer turns null if the view is destroyed, and data() is asked again for the second call.
  const QPointer<QQuickItem> view = _view;
  try {
    const bool allowed = co_await diagnostics.allowAdmin(view.data());
    if (!allowed) co_return;
    co_await diagnostics.showHardwareCheck(kind, view.data());
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("open diagnostics from getting started"));
  }
}

void GettingStartedGuide::pressMain() { emit mainPressed(); }

QCoro::Task<void> showGettingStarted(QQuickItem* over, GuideDiagnostics& diagnostics,
                                     std::function<void(GettingStartedGuide&)> feed) {
  // "Done" only closes the dialog, which the dialog does on `mainPressed`.
  auto* guide = new GettingStartedGuide(QStringLiteral("Done"), diagnostics);
  feed(*guide);
  QPointer<QQuickItem> dialog = openDialogOver(
      over, QStringLiteral("Vantrel/App/getting_started/GettingStartedDialog.qml"), guide, "the getting-started guide");
  // Waits for the dialog to report that it closed, not for the main button, so closing it in
  // another way ends the wait too.
  co_await qCoro(guide, &GettingStartedGuide::dialogClosed);
  // The dialog may already be gone, hence the guarded pointer. deleteLater leaves the deletion to
  // the event loop, so a dialog still inside its call to closed() is not destroyed under it.
  if (dialog) dialog->deleteLater();
}
