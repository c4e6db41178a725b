/*
 * Supplies the two slip areas, X and Z reports and loss prevention, with their tabs. Each tab
 * pairs its columns with a loader that reads records from the stores and turns each into a row,
 * whose cells follow those columns in order. Each row carries a copy object holding its record and
 * the shared printing service, so the slip can be shown, and for most kinds printed, without
 * another read of the list. The loss prevention page also listens to the till settings and swaps
 * its tabs when paid in is turned on or off.
 */
#include "features/back_office/presentation/slips/slip_areas.h"

#include <QHash>

#include <algorithm>
#include <stdexcept>

#include "keelson/errors.h"
#include "keelson/format/money.h"

namespace {

const QString kSlipAreaPage = QStringLiteral("Vantrel/BackOffice/presentation/slips/SlipAreaPage.qml");

// A missing number becomes an empty cell, so the cells after it keep their columns.
QString _number(const std::optional<QString>& number) { return number.value_or(QString()); }

// --- The copies of each kind of slip ---

class ReportCopy final : public SlipCopy {
 public:
  // Takes the report by value, as the copy outlives the list it was read into.
  ReportCopy(std::shared_ptr<ReceiptPrinting> printing, PrintedShiftReport report)
      : _printing(std::move(printing)), _report(std::move(report)) {}

  // Built from the lines stored with the report and the width it was printed at, not worked out
  // afresh from the shift.
  QCoro::Task<ReceiptLines> lines() override { co_return shiftReportCopyLines(stored(), _report.width); }
  [[nodiscard]] bool printable() const override { return true; }
  QCoro::Task<bool> print(QQuickItem* context) override {
    ShiftReportCopy copy{.shiftId = _report.shiftId,
                         .z = _report.z,
                         .reportNumber = _report.reportNumber,
                         .printedBy = _report.printedBy,
                         .lines = stored(),
                         .width = _report.width};
    const bool printed = co_await _printing->printShiftReportCopy(context, std::move(copy));
    co_return printed;
  }

 private:
  // Rebuilds the receipt lines from their stored JSON on each call, in the stored order, so the
  // screen and the printed copy start from the same lines.
  [[nodiscard]] ReceiptLines stored() const {
    ReceiptLines lines;
    for (const nlohmann::ordered_json& line : _report.lines) lines.append(ReceiptLine::fromPrinted(line));
    return lines;
  }

  std::shared_ptr<ReceiptPrinting> _printing;
  PrintedShiftReport _report;
};

// A cash movement's slip. The lines are not stored as they are for a report: the printing service
// makes them from the record, both for the screen and for paper.
class CashCopy final : public SlipCopy {
 public:
  CashCopy(std::shared_ptr<ReceiptPrinting> printing, CashSlipRecord slip)
      : _printing(std::move(printing)), _slip(std::move(slip)) {}

  QCoro::Task<ReceiptLines> lines() override { return _printing->cashSlipCopyLines(_slip); }
  [[nodiscard]] bool printable() const override { return true; }
  QCoro::Task<bool> print(QQuickItem* context) override { return _printing->printCashSlipCopy(context, _slip); }

 private:
  std::shared_ptr<ReceiptPrinting> _printing;
  CashSlipRecord _slip;
};

// Works as CashCopy does, with the wastage calls of the printing service.
class WastageCopy final : public SlipCopy {
 public:
  WastageCopy(std::shared_ptr<ReceiptPrinting> printing, WastageSlipRecord slip)
      : _printing(std::move(printing)), _slip(std::move(slip)) {}

  QCoro::Task<ReceiptLines> lines() override { return _printing->wastageSlipCopyLines(_slip); }
  [[nodiscard]] bool printable() const override { return true; }
  QCoro::Task<bool> print(QQuickItem* context) override { return _printing->printWastageSlipCopy(context, _slip); }

 private:
  std::shared_ptr<ReceiptPrinting> _printing;
  WastageSlipRecord _slip;
};

// A voided sale's slip is shown, never printed again.
class VoidSaleCopy final : public SlipCopy {
 public:
  VoidSaleCopy(std::shared_ptr<ReceiptPrinting> printing, VoidSaleRecord sale)
      : _printing(std::move(printing)), _sale(std::move(sale)) {}

  QCoro::Task<ReceiptLines> lines() override { return _printing->voidSaleCopyLines(_sale); }
  [[nodiscard]] bool printable() const override { return false; }
  QCoro::Task<bool> print(QQuickItem*) override {
    // The co_return after it makes this function a coroutine, so the error reaches whoever awaits
    // the task instead of leaving the call itself. Callers ask printable first.
    throw std::logic_error("a void sale's slip is not printed again");
    co_return false;
  }

 private:
  std::shared_ptr<ReceiptPrinting> _printing;
  VoidSaleRecord _sale;
};

// --- The loaders of each tab ---

class ReportLoader final : public SlipLoader {
 public:
  // One class serves both report tabs: z picks which reports are read and what the rows are
  // called.
  ReportLoader(SlipAreaStores stores, bool z) : _stores(std::move(stores)), _z(z) {}

  QCoro::Task<QList<SlipRow>> load(Instant since) override {
    // Newest first already, as the rows show.
    const QList<PrintedShiftReport> reports = co_await _stores.shifts->printedReports(since, _z);
    QList<SlipRow> rows;
    for (const PrintedShiftReport& report : reports) {
      rows << SlipRow{.at = report.printedAt,
                      .cells = {report.reportNumber},
                      .kind = _z ? QStringLiteral("Z report") : QStringLiteral("X report"),
                      .copy = std::make_shared<ReportCopy>(_stores.printing, report)};
    }
    co_return rows;
  }

 private:
  SlipAreaStores _stores;
  bool _z;
};

// Reads all cash slips since the instant and keeps those of one type, so each cash tab makes its
// own read of the same records.
class CashLoader final : public SlipLoader {
 public:
  CashLoader(SlipAreaStores stores, CashMovementType type) : _stores(std::move(stores)), _type(type) {}

  QCoro::Task<QList<SlipRow>> load(Instant since) override {
    QList<CashSlipRecord> slips = co_await _stores.sales->cashSlipsSince(since);
    // The table shows rows as they come from the loader and must have the newest first, so the
    // store's order is turned round.
    std::reverse(slips.begin(), slips.end());
    QList<SlipRow> rows;
    for (const CashSlipRecord& slip : slips) {
      // Float top-ups, and the other types, stay out of this tab.
      if (slip.type != _type) continue;
      rows << SlipRow{.at = slip.at,
                      .cells = {_number(slip.slipNumber), slip.note.value_or(QString()), formatPence(slip.amountPence)},
                      .kind = labelOf(slip.type),
                      .copy = std::make_shared<CashCopy>(_stores.printing, slip)};
    }
    co_return rows;
  }

 private:
  SlipAreaStores _stores;
  CashMovementType _type;
};

// The cells come from wastageCells, whose three texts stand in the order of the columns in
// _wastageTab.
SlipRow _wastageRow(const SlipAreaStores& stores, const WastageSlipRecord& slip) {
  return SlipRow{.at = slip.at,
                 .cells = wastageCells(slip),
                 .kind = QStringLiteral("Wastage"),
                 .copy = std::make_shared<WastageCopy>(stores.printing, slip)};
}

class WastageLoader final : public SlipLoader {
 public:
  explicit WastageLoader(SlipAreaStores stores) : _stores(std::move(stores)) {}

  QCoro::Task<QList<SlipRow>> load(Instant since) override {
    QList<WastageSlipRecord> slips = co_await _stores.sales->wastageSlipsSince(since);
    std::reverse(slips.begin(), slips.end());
    QList<SlipRow> rows;
    for (const WastageSlipRecord& slip : slips) rows << _wastageRow(_stores, slip);
    co_return rows;
  }

 private:
  SlipAreaStores _stores;
};

class VoidSalesLoader final : public SlipLoader {
 public:
  explicit VoidSalesLoader(SlipAreaStores stores) : _stores(std::move(stores)) {}

  QCoro::Task<QList<SlipRow>> load(Instant since) override {
    // A failure here is not caught, so it fails the whole load and the area shows it; only the
    // staff names below may fail quietly.
    QList<VoidSaleRecord> voids = co_await _stores.sales->voidSalesSince(since);
    std::optional<TillIdentity> till;
    // Without an identity there is no site to ask about, so no names are read and the staff cells
    // stay empty.
    if (_stores.identity) till = _stores.identity->value();
    // A staff list that cannot be read leaves the void sales readable, with
    // the names it could not tell marked as such.
    bool namesRead = true;
    QHash<QString, QString> names;
    if (till) {
      try {
        const QList<StaffMember> staff = co_await _stores.staff->staffForSite(till->site.id);
        for (const StaffMember& member : staff) {
          // If an id appears twice in the staff list, the first name is kept.
          if (!names.contains(member.id)) names.insert(member.id, member.name);
        }
      } catch (...) {
        reportError(std::current_exception(), std::nullopt, QStringLiteral("void sales: staff names"));
        namesRead = false;
      }
    }
    std::reverse(voids.begin(), voids.end());
    QList<SlipRow> rows;
    for (const VoidSaleRecord& sale : voids) {
      // Three outcomes: the name when the id is known, an empty cell when the list was read but
      // lacks the id, and kStaffNameUnread when reading it failed.
      const QString name = namesRead ? names.value(sale.staffId) : kStaffNameUnread;
      rows << SlipRow{.at = sale.occurredAt,
                      .cells = {name, QString::number(sale.itemCount), sale.reason.value_or(QString()),
                                formatPence(sale.amountPence)},
                      .kind = QStringLiteral("Void sale"),
                      .copy = std::make_shared<VoidSaleCopy>(_stores.printing, sale)};
    }
    co_return rows;
  }

 private:
  SlipAreaStores _stores;
};

// --- The tabs ---

SlipColumn flexible(const QString& title, double flex, bool mono = false) {
  // Sets no width, so the column shares the free space by its flex.
  return SlipColumn{.title = title, .flex = flex, .mono = mono};
}
// For counts and amounts, which line up on the right at a set width.
SlipColumn fixedRight(const QString& title, double width) {
  return SlipColumn{.title = title, .flex = 1.0, .width = width, .alignRight = true};
}

// The single column stands for the single cell ReportLoader gives each row; a column added here
// needs its cell there too.
SlipTab _reportTab(const SlipAreaStores& stores, bool z) {
  return SlipTab{.label = z ? QStringLiteral("Z reports") : QStringLiteral("X reports"),
                 .emptyText = z ? QStringLiteral("No Z reports") : QStringLiteral("No X reports"),
                 .columns = {flexible(QStringLiteral("Number"), 1.4, true)},
                 .loader = std::make_shared<ReportLoader>(stores, z)};
}

// The label and the empty text both come from the type, so the same function serves paid in, paid
// out and safe drop.
SlipTab _cashTab(const SlipAreaStores& stores, CashMovementType type) {
  return SlipTab{.label = labelOf(type),
                 .emptyText = cashTabEmptyText(type),
                 .columns = {flexible(QStringLiteral("Number"), 1.2, true), flexible(QStringLiteral("Detail"), 1.4),
                             fixedRight(QStringLiteral("Amount"), 140)},
                 .loader = std::make_shared<CashLoader>(stores, type)};
}

SlipTab _wastageTab(const SlipAreaStores& stores) {
  return SlipTab{.label = QStringLiteral("Wastage"),
                 .emptyText = QStringLiteral("No wastage"),
                 .columns = {flexible(QStringLiteral("Number"), 1.2, true), flexible(QStringLiteral("Product"), 1.4),
                             flexible(QStringLiteral("Reason"), 1.0)},
                 .loader = std::make_shared<WastageLoader>(stores)};
}

// Staff, items, reason and amount, in the order VoidSalesLoader fills its cells.
SlipTab _voidSalesTab(const SlipAreaStores& stores) {
  return SlipTab{.label = QStringLiteral("Void sales"),
                 .emptyText = QStringLiteral("No void sales"),
                 .columns = {flexible(QStringLiteral("Staff"), 1.2), fixedRight(QStringLiteral("Items"), 90),
                             flexible(QStringLiteral("Reason"), 1.4), fixedRight(QStringLiteral("Amount"), 140)},
                 .loader = std::make_shared<VoidSalesLoader>(stores)};
}

// While no settings are held, the default of a fresh TillSettings decides.
bool paidInAllowed(const SlipSettingsHolder& settings) {
  return settings.value().value_or(TillSettings{}).paidInEnabled;
}

}  // namespace

// Lower-cases the label and adds a plain "s", so a label "Paid out" gives "No paid outs". A type
// whose plural is formed otherwise would need its own words.
QString cashTabEmptyText(CashMovementType type) { return QStringLiteral("No ") + labelOf(type).toLower() + u's'; }

// Sums up a slip of several lines in one row, naming each product and reason once, in order of
// first appearance. Lines of Milk for "Expired", Milk with no reason and Bread for "Expired" give
// "Milk, Bread" and "Expired".
QStringList wastageCells(const WastageSlipRecord& slip) {
  QStringList names;
  QStringList reasons;
  for (const WastageSlipLine& line : slip.lines) {
    if (!names.contains(line.name)) names << line.name;
    const QString reason = line.reason.value_or(QString());
    if (!reason.isEmpty() && !reasons.contains(reason)) reasons << reason;
  }
  return {slip.slipNumber, names.join(QStringLiteral(", ")), reasons.join(QStringLiteral(", "))};
}

QList<SlipTab> xzReportTabs(const SlipAreaStores& stores) {
  // X reports come first and so are the tab the page opens on.
  return {_reportTab(stores, false), _reportTab(stores, true)};
}

QList<SlipTab> lossPreventionTabs(const SlipAreaStores& stores, bool paidIn) {
  QList<SlipTab> tabs;
  // Paid in goes in front when allowed, which moves every other tab up by one. Rows are cached by
  // tab index, so a change of this flag has to go through replaceTabs, which empties that cache.
  if (paidIn) tabs << _cashTab(stores, CashMovementType::paidIn);
  tabs << _cashTab(stores, CashMovementType::paidOut) << _cashTab(stores, CashMovementType::safeDrop)
       << _wastageTab(stores) << _voidSalesTab(stores);
  return tabs;
}

BoRoute xzReportsRoute(const SlipAreaStores& stores) {
  return BoRoute{.path = kSlipAreaPage,
                 .controller = new SlipAreaController(QStringLiteral("X and Z reports"), xzReportTabs(stores))};
}

BoRoute lossPreventionRoute(const SlipAreaStores& stores, std::shared_ptr<SlipSettingsHolder> settings) {
  // With no settings holder the paid in tab is left out, and nothing is watched for changes.
  const bool paidIn = settings ? paidInAllowed(*settings) : false;
  auto* controller = new SlipAreaController(QStringLiteral("Loss prevention"), lossPreventionTabs(stores, paidIn));
  if (settings) {
    // The connection goes with the page's controller.
    QObject::connect(
        settings.get(), &ValueNotifier::changed, controller,
        [controller, stores, holder = std::weak_ptr<SlipSettingsHolder>(settings), last = paidIn]() mutable {
          const std::shared_ptr<SlipSettingsHolder> now = holder.lock();
          if (!now) return;
          const bool allowed = paidInAllowed(*now);
          // The signal also comes for changes to other settings. Replacing the tabs sends the page
          // back to its first tab and the last 7 days and drops its loaded rows, so it is done
          // only when the answer differs.
          if (allowed == last) return;
          last = allowed;
          controller->replaceTabs(lossPreventionTabs(stores, allowed));
        });
  }
  return BoRoute{.path = kSlipAreaPage, .controller = controller};
}
