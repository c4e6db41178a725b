/*
 * Builds the printed lines of an X or Z report from shift totals that have already been added up.
 * shiftRead() makes a Report, whose constructor settles the figures that several sections share,
 * and build() then runs the section methods, which append to one shared list of lines. heading()
 * records where a section starts, and glance() may reserve a line for the attention notice.
 * finish() passes those positions to _keepSections, so until then lines may only be appended,
 * never inserted or removed. The closing lines come after that step, and fitToPaper sees the
 * finished list last.
 */
#include "keelson/shift_report/shift_read.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <map>

#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "keelson/shift_report/report_sections.h"

using namespace ShiftReport;

namespace {

// header() prints these titles and isShiftReadTitle() matches them exactly, so after a change of
// wording, text carrying the old title is no longer recognised.
const QString kXTitle = QStringLiteral("X REPORT");
const QString kXShiftEndTitle = QStringLiteral("X REPORT (SHIFT END)");
const QString kZTitle = QStringLiteral("Z REPORT (DAY END)");

QString amount(Pence pence) { return formatPence(pence); }

// The sign turns into a word, so the amount is printed without a minus: -250 gives "SHORT " and
// the amount for 250. A difference of zero prints `even`, which lets the till say EXACT and a
// handover say OK.
QString result(Pence variance, const QString& even) {
  if (variance == 0) return even;
  return (variance < 0 ? QStringLiteral("SHORT ") : QStringLiteral("OVER ")) +
         amount(variance < 0 ? -variance : variance);
}

// Holds the state of one report while it is being built. Use an object for a single build(): lines
// and marks are never cleared, so a second call would add the whole report again behind the first.
class Report {
 public:
  Report(const ShiftTotals& totals, const std::optional<QString>& approvedBy, Instant now, bool cardProblemOpen,
         int cardProblemCount, const std::optional<Pence>& countedPence, const ShiftReadOptions& options)
      : t(totals),
        approvedBy(approvedBy),
        now(now),
        cardProblemOpen(cardProblemOpen),
        cardProblemCount(cardProblemCount),
        counted(countedPence),
        o(options) {
    // Having a Z number is what makes this a Z report; without one every section takes its X
    // wording and layout.
    z = o.zNumber.has_value();
    number = readNumber(o.openedAt, o.tillNumber, o.shop.shopCode, o.xNumber, o.zNumber, o.training);
    // The cash expected at the moment of the count wins over the present figure. If 30000 was
    // expected at the count and 10000 remains after a safe drop, a count of 29900 is compared with
    // 30000.
    expected = o.expectedAtCountPence.value_or(t.expectedCashPence());
    // Set exactly when there is a count, which is why code under `if (counted)` may read *variance
    // without testing it.
    if (counted) variance = cashVariance(*counted, expected);
    // Voided sales are taken off: 50 sales with 2 voids make 48 customers. counts() prints the
    // same figure as "Sales".
    customers = t.salesCount - t.voidsCount;
    manyDays = !_sameDay(o.openedAt, now);
    // These are the conditions under which tillChecks() prints a row in bold. Keep the two in
    // step, or the notice at the top would point at a section with nothing marked. Card problems
    // count only while one is open; settled ones print as FIXED.
    checksNeedLook = t.unsentCount > 0 || t.uploadErrorCount > 0 || t.heldCount > 0 || cardProblemOpen;
    lines.reserve(1024);
    paidOutRows = t.paidOutRows();
    for (const DepartmentTakings& department : t.departments) {
      // Leaves out a department only when refunds are all it has and the refunds column is off,
      // because its row would then show zeros with no reason for them. A department with no
      // figures at all stays listed.
      if (refundsColumn() || department.items != 0 || department.pence != 0 || department.refundPence == 0) {
        departments.append(department);
        // Set from the departments that were kept. It decides the services block, the VAT note and
        // the lottery lines.
        agencyInUse |= department.agency;
      }
    }
  }

  // The tests here ask whether there is anything to print; whether the shop wants a section is
  // settled in finish(). header() runs before the first heading, so its lines belong to no
  // section. handover(), otherMoney() and hourly() make their own test and may add nothing.
  ReceiptLines build() {
    header();
    glance();
    if (!t.tills.isEmpty()) tills();
    sold();
    // An empty payments list still prints when there were sales, with Cash and Card rows at zero.
    // Without a list there is no section.
    if (t.paymentsTaken && (t.salesCount > 0 || !t.paymentsTaken->isEmpty())) payments();
    if (z && !t.suppliersPaid.isEmpty()) suppliers();
    cash();
    handover();
    otherMoney();
    lossPrevention();
    if (!t.pricesTyped.isEmpty()) pricesTyped();
    if (!t.vat.isEmpty()) vat();
    if (t.tallies) counts();
    hourly();
    tillChecks();
    if (t.prk) loyalty();
    finish();
    return fitToPaper(lines, kWidth);
  }

 private:
  // --- Lines ---

  void line(const QString& text, bool bold = false) { lines.append(ReceiptLine(text, {.bold = bold})); }
  void centred(const QString& text, bool bold = false) {
    lines.append(ReceiptLine(text, {.bold = bold, .center = true}));
  }
  void blank() { line(QString()); }
  void rule(QChar c = u'-') { line(QString(kWidth, c)); }
  void row(const QString& label, const QString& value, bool bold = false) { lr(lines, label, value, bold); }
  // The mark is taken before the first rule is appended, so it points at that rule. "0. " only
  // holds the place of the number, which is known once sections have been dropped and sorted.
  // Whatever is appended up to the next heading moves or disappears with this section.
  void heading(const QString& key, const QString& title) {
    marks.append({key, lines.size()});
    rule(u'=');
    line(QStringLiteral("0. ") + title, true);
    rule(u'=');
  }

  // No list of chosen sections means everything is on, while a list that is present but empty
  // turns everything off. Some keys, such as department_refunds and other_sales, switch a part of
  // a section and have no heading of their own.
  [[nodiscard]] bool on(const QString& key) const { return !o.sections || o.sections->contains(key); }
  [[nodiscard]] bool refundsColumn() const { return on(QStringLiteral("department_refunds")); }
  // Works the other way round from on(): a detail shows unless its key is listed.
  [[nodiscard]] bool hides(const QString& key) const { return o.hidden.contains(key); }

  // A missing id, an id with no known name and a blank name all come out as "Staff", so callers
  // can print the result without a test.
  [[nodiscard]] QString nameOf(const std::optional<QString>& staffId) const {
    const QString name = staffId ? o.staffNames.value(*staffId).trimmed() : QString();
    return name.isEmpty() ? QStringLiteral("Staff") : printSafe(name);
  }

  // --- Header ---

  void header() {
    // A shop that made no choice gets its address and VAT number; the logo and phone number print
    // only when asked for. A choice that is present but empty prints none of the four.
    const QSet<QString> details =
        o.shopDetails.value_or(QSet<QString>{QStringLiteral("address"), QStringLiteral("vat")});
    if (details.contains(QStringLiteral("logo")) && !o.shop.logoUrl.value_or(QString()).isEmpty()) {
      lines.append(ReceiptLine::logo(*o.shop.logoUrl));
    }
    centred(z ? kZTitle : (o.shiftOpen ? kXTitle : kXShiftEndTitle), true);
    centred(QStringLiteral("Report number"));
    centred(number, true);
    static const std::array<const char*, 7> weekdays{"MONDAY", "TUESDAY",  "WEDNESDAY", "THURSDAY",
                                                     "FRIDAY", "SATURDAY", "SUNDAY"};
    static const std::array<const char*, 12> months{"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                                    "MAY",       "JUNE",     "JULY",     "AUGUST",
                                                    "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};
    // The date is taken on the shop's clock, as finish() does for the stored name, so the two
    // agree on the day around midnight.
    const QDate today = shopTime(now).date();
    // QDate counts weekdays from 1 for Monday to 7 for Sunday, so Wednesday, 3, is index 2. Months
    // are shifted by one in the same way.
    centred(QLatin1String(weekdays.at(today.dayOfWeek() - 1)), true);
    centred(
        QStringLiteral("%1 %2 %3").arg(today.day()).arg(QLatin1String(months.at(today.month() - 1))).arg(today.year()),
        true);
    centred(
        printSafe(o.shop.name) + QStringLiteral(" - ") +
        (t.tills.isEmpty() ? QStringLiteral("Till ") + QString::number(o.tillNumber) : QStringLiteral("All tills")));
    // Cuts an overlong detail at its end, before fitToPaper would take the piece out of its
    // middle.
    const auto detail = [&](const QString& text) { centred(printSafe(text).left(kWidth)); };
    if (details.contains(QStringLiteral("address"))) {
      for (const QString& part : shopAddressParts(o.shop, false)) detail(part);
    }
    const QString phone = o.shop.phone.value_or(QString()).trimmed();
    if (details.contains(QStringLiteral("phone")) && !phone.isEmpty()) detail(QStringLiteral("Tel ") + phone);
    const QString vatNumber = o.shop.vatNumber.value_or(QString()).trimmed();
    if (details.contains(QStringLiteral("vat")) && !vatNumber.isEmpty()) detail(QStringLiteral("VAT No ") + vatNumber);
    rule(u'=');

    row(QStringLiteral("From"), _dateTime(o.openedAt));
    row(QStringLiteral("To"), _dateTime(now));
    if (z) {
      if (o.runBy) row(QStringLiteral("Closed by"), printSafe(*o.runBy));
      if (approvedBy) row(QStringLiteral("Approved by"), printSafe(*approvedBy));
      QStringList names;
      // Only people who made a sale are named; someone with other figures but no sales still
      // appears in the loss prevention section.
      for (const StaffFigures& person : t.staff) {
        if (person.sales > 0) names.append(nameOf(person.staffId));
      }
      const QString joined = names.join(QStringLiteral(", "));
      // Up to 28 characters of names fit beside the label. Two names of 13 letters with ", "
      // between them make exactly 28 and stay on the row; one letter more gives each name its own
      // line. With no names nothing is printed.
      if (joined.size() > 28) {
        line(QStringLiteral("Staff on till"));
        for (const QString& name : names) line(QStringLiteral("  ") + name);
      } else if (!names.isEmpty()) {
        row(QStringLiteral("Staff on till"), joined);
      }
    } else {
      if (o.runBy) row(QStringLiteral("Run by"), printSafe(*o.runBy));
      blank();
      centred(o.shiftOpen ? QStringLiteral("SHIFT STILL OPEN") : QStringLiteral("SHIFT ENDED - THE DAY GOES ON"), true);
    }
  }

  // --- Sections ---

  void paidByRows() {
    // Cash and card print even at zero, vouchers only when they come to something. An X shows
    // these rows in glance() and a Z under its total in sold().
    row(QStringLiteral("  Paid by cash"), amount(t.netCashPence()));
    row(QStringLiteral("  Paid by card"), amount(t.netCardPence()));
    if (t.netVoucherPence() != 0) {
      row(QStringLiteral("  Paid by ") + printSafe(t.voucherWord()), amount(t.netVoucherPence()));
    }
  }

  void glance() {
    heading(QStringLiteral("glance"),
            z ? (manyDays ? QStringLiteral("AT A GLANCE") : QStringLiteral("TODAY AT A GLANCE"))
              : QStringLiteral("SO FAR TODAY"));
    row(QStringLiteral("Customers served"), QString::number(customers));
    const QString money = !z         ? QStringLiteral("Money taken so far")
                          : manyDays ? QStringLiteral("Money taken")
                                     : QStringLiteral("Money taken today");
    row(money, amount(t.netSalesPence()), true);
    // Appears only when there was a count, so a missing line means not counted rather than exact.
    if (variance) row(QStringLiteral("Cash in till"), result(*variance, QStringLiteral("EXACT")), true);
    if (!z) paidByRows();
    // An X never gets the notice. The test must agree with the one that fills `attention` in
    // finish(), since the line reserved here is filled or removed according to that set.
    if (z && ((variance && *variance != 0) || checksNeedLook)) {
      // The index is taken before the blank line is added, so it names that line. _keepSections
      // later writes the notice there.
      attentionAt = lines.size();
      blank();
    }
  }

  void tills() {
    heading(QStringLiteral("tills"), QStringLiteral("TILLS"));
    c3(lines, QStringLiteral("Till"), QStringLiteral("Sales"), QStringLiteral("Taken"));
    qint64 sales = 0;
    Pence pence = 0;
    for (const TillTakings& till : t.tills) {
      // A name that came with the till's own figures goes before a lookup by staff id.
      const QString staffName = till.staffName.value_or(QString()).trimmed();
      const QString name = staffName.isEmpty() ? nameOf(till.staffId) : printSafe(staffName);
      c3(lines, QStringLiteral("Till %1 - %2").arg(till.number).arg(name), QString::number(till.sales),
         amount(till.pence));
      sales += till.sales;
      pence += till.pence;
    }
    c3(lines, QStringLiteral("Total"), QString::number(sales), amount(pence), true);
  }

  // Refunds of zero leave the cell blank, so real refunds stand out. The column titles in sold()
  // follow the same refundsColumn() switch; change both together or the titles no longer sit over
  // their figures.
  void departmentRow(const QString& name, qint64 items, Pence refunds, Pence money, bool bold = false) {
    if (refundsColumn()) {
      c4(lines, name, QString::number(items), refunds == 0 ? QString() : amount(refunds), amount(money), bold);
    } else {
      c3(lines, name, QString::number(items), amount(money), bold);
    }
  }

  void sold() {
    heading(QStringLiteral("sold"), z ? QStringLiteral("WHAT WE SOLD") : QStringLiteral("WHAT WE SOLD SO FAR"));
    if (refundsColumn()) {
      c4(lines, QStringLiteral("Category"), QStringLiteral("Items"), QStringLiteral("Refunds"),
         QStringLiteral("Money"));
    } else {
      c3(lines, QStringLiteral("Category"), QStringLiteral("Items"), QStringLiteral("Money"));
    }
    qint64 items = 0;
    Pence refunds = 0;
    for (const DepartmentTakings& department : departments) {
      // Agency departments are left for the services block, so their items and refunds stay out of
      // the SHOP SALES row even when that block is switched off.
      if (department.agency) continue;
      departmentRow(printSafe(department.name), department.items, department.refundPence, department.pence);
      items += department.items;
      refunds += department.refundPence;
    }
    rule();
    // Items and refunds are summed from the rows, while the money comes from the totals. A
    // department the constructor left out had neither items nor money, and its refunds would have
    // had no column, so the row still agrees with those above it.
    departmentRow(QStringLiteral("SHOP SALES"), items, refunds, t.shopSalesPence(), true);
    if (agencyInUse && on(QStringLiteral("other_sales"))) {
      blank();
      line(QStringLiteral("SERVICES"), true);
      qint64 agencyItems = 0;
      Pence agencyRefunds = 0;
      for (const DepartmentTakings& department : departments) {
        if (!department.agency) continue;
        departmentRow(printSafe(department.name), department.items, department.refundPence, department.pence);
        agencyItems += department.items;
        agencyRefunds += department.refundPence;
      }
      rule();
      departmentRow(QStringLiteral("TOTAL SERVICES"), agencyItems, agencyRefunds, t.agencyPence(), true);
    }
    if (t.refundsCount > 0) {
      // refundsPence is held as a positive sum and negated for this row: 500 is printed as -500.
      // lossPrevention() prints it without the minus.
      row(QStringLiteral("Refunds (%1)").arg(t.refundsCount), amount(-t.refundsPence));
    }
    if (z) {
      blank();
      row(QStringLiteral("TOTAL MONEY TAKEN"), amount(t.netSalesPence()), true);
      paidByRows();
    }
  }

  // Reads *t.paymentsTaken without a test, so it may be called only when the list exists, as
  // build() makes sure.
  void payments() {
    heading(QStringLiteral("payments"), z ? QStringLiteral("PAYMENTS TAKEN") : QStringLiteral("PAYMENTS TAKEN SO FAR"));
    const QList<PaymentTaken>& taken = *t.paymentsTaken;
    // Returns the first entry for a method. The list is expected to hold one entry for each
    // method, as a second one for cash, card or voucher would reach neither the rows nor the
    // total.
    const auto find = [&](const QString& method) -> std::optional<PaymentTaken> {
      for (const PaymentTaken& payment : taken) {
        if (payment.method == method) return payment;
      }
      return std::nullopt;
    };
    // Cash and Card get a row even when nothing was taken that way; an empty PaymentTaken stands
    // in for the missing entry.
    QList<std::pair<QString, PaymentTaken>> rows{
        {QStringLiteral("Cash"), find(QStringLiteral("cash")).value_or(PaymentTaken{})},
        {QStringLiteral("Card"), find(QStringLiteral("card")).value_or(PaymentTaken{})}};
    if (const auto voucher = find(QStringLiteral("voucher"))) {
      const QString name = t.voucherName.trimmed();
      rows.append({name.isEmpty() ? QStringLiteral("Voucher") : printSafe(name), *voucher});
    }
    // Methods without a label here print under their own name, which keeps their money in TOTAL
    // TAKEN.
    for (const PaymentTaken& payment : taken) {
      if (payment.method != QStringLiteral("cash") && payment.method != QStringLiteral("card") &&
          payment.method != QStringLiteral("voucher")) {
        rows.append({printSafe(payment.method), payment});
      }
    }
    c3(lines, QStringLiteral("Type"), QStringLiteral("No."), QStringLiteral("Money"));
    Pence total = 0;
    bool parts = false;
    for (const auto& [label, payment] : rows) {
      c3(lines, label, QString::number(payment.count), amount(payment.pence));
      total += payment.pence;
      parts |= payment.splitPence != 0;
    }
    rule();
    row(QStringLiteral("TOTAL TAKEN"), amount(total), true);
    // Printed below the total and not part of it.
    c3(lines, QStringLiteral("Cashback given"), QString::number(t.cashbackCount), amount(t.cashbackPence));
    if (parts && !hides(QStringLiteral("part_payments"))) {
      line(QStringLiteral("Part payments (included above):"));
      // splitPence is shown again as a part of the rows above and is not added to the total. Rows
      // without a split part are skipped.
      for (const auto& [label, payment] : rows) {
        if (payment.splitPence != 0) row(QStringLiteral("  ") + label, amount(payment.splitPence));
      }
    }
  }

  void suppliers() {
    heading(QStringLiteral("suppliers"), QStringLiteral("SUPPLIERS PAID FROM TILL"));
    const QString indent(7, u' ');
    for (const SupplierPaid& paid : t.suppliersPaid) {
      row(_time(paid.at) + QStringLiteral("  ") + printSafe(paid.supplier), amount(paid.pence));
      const QString reference = paid.reference.value_or(QString());
      if (!reference.isEmpty()) line(indent + QStringLiteral("Reference: ") + printSafe(reference));
      if (!paid.invoices.isEmpty()) {
        line(indent + QStringLiteral("Invoice: ") + printSafe(paid.invoices.join(QStringLiteral(", "))));
      }
      line(indent + QStringLiteral("Paid by: ") + nameOf(paid.staffId));
    }
    rule();
    row(QStringLiteral("TOTAL SUPPLIERS (%1)").arg(t.suppliersPaid.size()), amount(t.suppliersPaidPence()), true);
  }

  // Prints the sum that leads from the float to the cash expected, then the count and its result
  // when there is one. Lines in this section stay even if the matching entries are hidden in
  // otherMoney().
  void cash() {
    heading(QStringLiteral("cash"), z ? QStringLiteral("CASH IN TILL") : QStringLiteral("CASH IN TILL NOW"));
    // A safe drop taken at the same X after the count is not in the cash the
    // count is compared with, so it is left out of the drops shown above it.
    const Pence dropAfterCount = o.expectedAtCountPence ? *o.expectedAtCountPence - t.expectedCashPence() : 0;
    // A safe drop has its own line below, so it is never counted as a paid-in.
    const auto paidIns = std::count_if(t.moneyMoves.begin(), t.moneyMoves.end(),
                                       [](const MoneyMove& move) { return move.paidIn && !move.safeDrop; });
    qint64 paidOuts = 0;
    for (const PaidOutTotal& total : paidOutRows) paidOuts += total.count;
    // Governs only the cash refunds and cashback lines, which print at zero unless hidden. The
    // paid-in, top-up, void, paid-out and safe lines always disappear at zero.
    const bool emptyLines = !hides(QStringLiteral("empty_cash_lines"));

    row(QStringLiteral("Started with (float)"), amount(t.floatPence));
    row(QStringLiteral("+ Cash from customers"), amount(t.cashPence));
    if (t.paidInPence > 0) row(QStringLiteral("+ Paid in") + _count(paidIns), amount(t.paidInPence));
    if (t.floatTopUpPence > 0) row(QStringLiteral("+ Float topped up"), amount(t.floatTopUpPence));
    if (t.cashRefundedPence > 0 || emptyLines) {
      row(QStringLiteral("- Cash refunds") + _countOf(t.cashRefundsCount, t.cashRefundedPence),
          amount(t.cashRefundedPence));
    }
    if (t.voidedCashPence > 0) row(QStringLiteral("- Cash given back (voids)"), amount(t.voidedCashPence));
    if (t.paidOutPence > 0) row(QStringLiteral("- Paid out") + _count(paidOuts), amount(t.paidOutPence));
    // With 30000 expected at the count and 10000 now, 20000 went to the safe afterwards. If two
    // drops came to 25000, the row shows 1 time and 5000. The max keeps a negative difference,
    // where the expected cash has gone up since the count, from swelling the drops.
    const Pence dropsShown = t.safeDropPence - std::max<Pence>(dropAfterCount, 0);
    // Takes off one drop at most, so it relies on no more than a single drop having followed the
    // count.
    const int drops = t.safeDropCount - (dropAfterCount > 0 ? 1 : 0);
    if (dropsShown > 0) {
      row(QStringLiteral("- Taken to safe (%1 time%2)").arg(drops).arg(drops == 1 ? QString() : QStringLiteral("s")),
          amount(dropsShown));
    }
    if (t.cashbackPence > 0 || emptyLines) {
      row(QStringLiteral("- Cashback given") + _countOf(t.cashbackCount, t.cashbackPence), amount(t.cashbackPence));
    }
    rule();
    row(z ? QStringLiteral("SHOULD BE IN TILL") : QStringLiteral("Should be in till"), amount(expected), true);
    if (!z && o.safeDropLimitPence) {
      row(QStringLiteral("Safe drop limit"), amount(*o.safeDropLimitPence));
      // Tests the cash expected now, not the figure at the count. With a limit of 15000, 30000 at
      // the count and 10000 left after a drop, staff are not told to take cash out again. Cash
      // exactly at the limit does not trigger the line either.
      if (*o.safeDropLimitPence < t.expectedCashPence()) centred(QStringLiteral(">> TAKE CASH TO SAFE NOW <<"), true);
    }
    if (counted) {
      row(QStringLiteral("COUNTED IN TILL"), amount(*counted), true);
      row(QStringLiteral("RESULT"), result(*variance, QStringLiteral("EXACT")), true);
    }
    if (z && !o.tillCash.isEmpty()) _tillCash(lines, o.tillCash, counted.has_value());
    // Only for a Z with no cash figures at all: a shop count or figures for single tills would
    // make this note untrue.
    if (z && !counted && o.tillCash.isEmpty()) {
      line(QStringLiteral("Counted after this report. The result is"));
      line(QStringLiteral("in the back office."));
    }
    if (!z && o.countsAtX) line(QStringLiteral("Cash is counted at handover and at close."));
    if (o.denominationCounts) {
      // Sorted from the largest value down, whatever order the counts arrive in. Entries of zero
      // are skipped, and if nothing is left the title is not printed. The key is a value in pence,
      // so 2000 counted 3 times prints the amount for 6000.
      std::map<qint64, int, std::greater<>> counts;
      for (auto it = o.denominationCounts->cbegin(); it != o.denominationCounts->cend(); ++it) {
        if (it.value() > 0) counts.emplace(it.key(), it.value());
      }
      if (!counts.empty()) {
        blank();
        line(QStringLiteral("NOTES AND COINS COUNTED"), true);
        for (const auto& [value, count] : counts) {
          row(denominationLabel(value) + QStringLiteral(" x ") + QString::number(count), amount(value * count));
        }
      }
    }
  }

  // No variance means the cash was not counted at that handover, which must not read as OK.
  [[nodiscard]] static QString handoverResult(const ShiftHandover& handover) {
    const auto difference = handover.variancePence();
    return difference ? result(*difference, QStringLiteral("OK")) : QStringLiteral("NOT COUNTED");
  }

  // Padding the first part to 19 characters lines up "Counted" from row to row. "Should be " takes
  // 10 of them, leaving 9 for the amount; a longer amount pushes the second part along and is not
  // cut.
  void countLine(Pence shouldBe, Pence countedThen) {
    line(QStringLiteral("  ") + (QStringLiteral("Should be ") + amount(shouldBe)).leftJustified(19) +
         QStringLiteral(" Counted ") + amount(countedThen));
  }

  // An X shows just the latest handover. A Z lists them in the order given and then works out on
  // whose shift the difference arose, which needs the handovers in time order.
  void handover() {
    QList<ShiftHandover> shown;
    for (const ShiftHandover& handover : t.handovers) {
      // An X without a count tells nothing about a shift change, so it is left out; other
      // handovers stay and print NOT COUNTED if need be.
      if (!(handover.kind == HandoverKind::x && !handover.countedPence)) shown.append(handover);
    }
    if (shown.isEmpty()) return;
    heading(QStringLiteral("handover"), QStringLiteral("SHIFT CHANGE"));
    if (!z) {
      const ShiftHandover& last = shown.last();
      QString label = QStringLiteral("Last handover ") + _time(last.at) + u' ' + nameOf(last.staffId);
      if (last.nextStaffId) label += QStringLiteral(" to ") + nameOf(last.nextStaffId);
      // When the last handover is an X and this report has a count, this report's own variance is
      // shown, so the line agrees with RESULT in the cash section.
      row(label,
          last.kind == HandoverKind::x && variance ? result(*variance, QStringLiteral("EXACT")) : handoverResult(last));
      return;
    }
    // Each count's variance less the one before it is what went wrong on the
    // shift between the two counts.
    struct Period {
      Pence difference;
      Instant from;
      Instant to;
      QString person;
    };
    QList<Period> periods;
    Pence previous = 0;
    Instant start = o.openedAt;
    for (const ShiftHandover& handover : shown) {
      const QString what = handover.kind == HandoverKind::float_ ? QStringLiteral("counted the float")
                           : handover.nextStaffId ? QStringLiteral("handed to ") + nameOf(handover.nextStaffId)
                                                  : QStringLiteral("handed over");
      row(_time(handover.at) + QStringLiteral("  ") + nameOf(handover.staffId) + u' ' + what, handoverResult(handover));
      // Variances of -200, then -500, then -500 at close give -200 for the first period, -300 for
      // the second and 0 for the last. A handover without a count leaves `previous` and `start`
      // alone, so the next period reaches back over it and goes under the name at the later count.
      if (const auto difference = handover.variancePence()) {
        countLine(handover.expectedPence, *handover.countedPence);
        periods.append({*difference - previous, start, handover.at, nameOf(handover.staffId)});
        previous = *difference;
        start = handover.at;
      }
    }
    const QString runBy = o.runBy.value_or(QString()).trimmed();
    // Whoever the last listed handover passed the till to is taken as the closer; the person who
    // ran the report is the second choice.
    const QString closer = shown.last().nextStaffId ? nameOf(shown.last().nextStaffId)
                           : !runBy.isEmpty()       ? printSafe(runBy)
                                                    : QStringLiteral("Staff");
    line(_time(now) + QStringLiteral("  ") + closer + QStringLiteral(" closed till"));
    if (counted) {
      countLine(t.expectedCashPence(), *counted);
      periods.append({variance.value_or(0) - previous, start, now, closer});
    }
    for (const Period& period : periods) {
      // A shift that began and ended with the same variance added nothing to it and gets no line.
      if (period.difference == 0) continue;
      // Cutting the name to 16 keeps this part within 42 characters: 5 for "Short", 13 for "
      // happened on ", 16 for the name and 8 for "'s shift".
      const QString first = (period.difference < 0 ? QStringLiteral("Short") : QStringLiteral("Over")) +
                            QStringLiteral(" happened on ") + middleCut(period.person, 16) + QStringLiteral("'s shift");
      const QString second = u'(' + _time(period.from) + u'-' + _time(period.to) + QStringLiteral(").");
      // The 1 is the space between the parts. Breaking here keeps the whole sentence, where
      // fitToPaper would take out its middle.
      if (first.size() + 1 + second.size() > kWidth) {
        line(first);
        line(second);
      } else {
        line(first + u' ' + second);
      }
    }
  }

  // Hidden kinds are left out one by one, and with nothing remaining there is no heading. A move
  // marked both paid in and safe drop follows the safe_drop key alone.
  void otherMoney() {
    QList<MoneyMove> moves;
    for (const MoneyMove& move : t.moneyMoves) {
      if ((move.safeDrop && !hides(QStringLiteral("safe_drop"))) ||
          (move.paidIn && !move.safeDrop && !hides(QStringLiteral("paid_in")))) {
        moves.append(move);
      }
    }
    const QList<PaidOutTotal> paidOuts = hides(QStringLiteral("paid_out")) ? QList<PaidOutTotal>{} : paidOutRows;
    if (moves.isEmpty() && paidOuts.isEmpty()) return;
    // The names are cleaned on copies, as the totals belong to the caller and must not change.
    for (MoneyMove& move : moves) move.what = printSafe(move.what);
    QList<PaidOutTotal> safePaidOuts = paidOuts;
    for (PaidOutTotal& total : safePaidOuts) total.name = printSafe(total.name);
    heading(QStringLiteral("other_money"), QStringLiteral("MONEY IN AND OUT"));
    _moneyInAndOut(lines, moves, safePaidOuts);
  }

  // With no figures by person the section shows totals for the whole till; otherwise it lists them
  // by staff member.
  void lossPrevention() {
    heading(QStringLiteral("loss_prevention"),
            z ? QStringLiteral("LOSS PREVENTION") : QStringLiteral("LOSS PREVENTION SO FAR"));
    if (t.staff.isEmpty()) {
      const auto countAndMoney = [](qint64 count, Pence pence) {
        // A count of zero prints a bare 0; 3 voids print as "3 / " and their amount.
        return count == 0 ? QStringLiteral("0") : QString::number(count) + QStringLiteral(" / ") + amount(pence);
      };
      row(QStringLiteral("Void transaction"), countAndMoney(t.cancelledCount(), t.cancelledPence()));
      row(QStringLiteral("Void line"), QStringLiteral("0"));
      row(QStringLiteral("Refunds"), countAndMoney(t.refundsCount, t.refundsPence));
      row(QStringLiteral("Drawer opened, no sale"), QString::number(t.noSaleCount));
      return;
    }
    if (z && t.cashbackPence > 0) row(QStringLiteral("Card+cashback"), amount(t.cashbackPence + t.cardPence));
    if (z) line(QStringLiteral("By staff:"), true);
    // Names are looked up through nameOf(), so an unknown person reads "Staff" here as elsewhere.
    _byStaff(
        lines, t.staff, [this](const QString& id) { return nameOf(id); }, z);
  }

  void pricesTyped() {
    heading(QStringLiteral("prices_typed"), QStringLiteral("PRICES TYPED IN"));
    qint64 items = 0;
    Pence pence = 0;
    for (const PriceTyped& typed : t.pricesTyped) {
      line(middleCut(printSafe(typed.name), kWidth), true);
      const QString barcode = typed.barcode.value_or(QString());
      if (!barcode.isEmpty()) line(middleCut(printSafe(barcode), kWidth));
      row(QStringLiteral("  %1 x %2").arg(typed.items).arg(amount(typed.unitPricePence)), amount(typed.pence));
      const QString time = _time(typed.first);
      // The line comes to 42 characters at most: 11 for "  Typed by ", 30 shared by name and time,
      // and 1 for the space between them. A time of 5 characters leaves 25 for the name.
      line(QStringLiteral("  Typed by ") + middleCut(nameOf(typed.staffId), 30 - int(time.size())) + u' ' + time);
      items += typed.items;
      pence += typed.pence;
    }
    rule();
    // Counts the entries in the list, while Items below adds up their quantities.
    row(QStringLiteral("Products"), QString::number(t.pricesTyped.size()));
    row(QStringLiteral("Items"), QString::number(items));
    row(QStringLiteral("Value"), amount(pence), true);
  }

  void vat() {
    heading(QStringLiteral("vat"),
            z ? QStringLiteral("FOR ACCOUNTANT - VAT") : QStringLiteral("FOR ACCOUNTANT - VAT SO FAR"));
    line(vatRow(QStringLiteral("Rate"), QStringLiteral("Sales"), QStringLiteral("Before VAT"), QStringLiteral("VAT")));
    Pence gross = 0;
    Pence vatPence = 0;
    Pence refunded = 0;
    for (const VatTakings& rate : t.vat) {
      line(vatRow(QString::number(rate.rate) + u'%', amount(rate.grossPence), amount(rate.netPence()),
                  amount(rate.vatPence)));
      gross += rate.grossPence;
      vatPence += rate.vatPence;
      refunded += rate.refundedPence;
    }
    // The middle figure is taken from the two sums, so the total row agrees across: 12000 less
    // 2000 of VAT gives 10000.
    line(vatRow(QStringLiteral("Total"), amount(gross), amount(gross - vatPence), amount(vatPence)), true);
    // The refunds are only mentioned here, not subtracted; the VAT figures must already allow for
    // them.
    if (refunded > 0) line(QStringLiteral("After refunds of ") + amount(refunded) + u'.');
    if (agencyInUse) line(QStringLiteral("Services have no VAT on the till."));
  }

  // Needs t.tallies, which build() checks. The X reports row is left out when that count is not
  // known.
  void counts() {
    heading(QStringLiteral("counts"), QStringLiteral("EXCEPTIONS"));
    row(QStringLiteral("Sales"), QString::number(customers));
    if (t.tallies->xCount) row(QStringLiteral("X reports"), QString::number(*t.tallies->xCount));
    row(QStringLiteral("Drawer opened, no sale"), QString::number(t.noSaleCount));
    row(QStringLiteral("Sales with a promotion"), QString::number(t.tallies->promotionSales));
    row(QStringLiteral("Promotion savings"), amount(t.tallies->promotionPence));
  }

  // Hours are sorted by the map, and those without items, money or refunds are dropped first. If
  // none remain there is no section. Should an hour come twice, the first entry is kept.
  void hourly() {
    std::map<int, HourTakings> active;
    for (const HourTakings& hour : t.hours) {
      if (hour.items != 0 || hour.pence != 0 || hour.refundPence != 0) active.emplace(hour.hour, hour);
    }
    if (active.empty()) return;
    heading(QStringLiteral("hourly"), z ? QStringLiteral("SALES BY HOUR") : QStringLiteral("SALES BY HOUR SO FAR"));
    QList<HourTakings> listed;
    if (hides(QStringLiteral("empty_hours"))) {
      for (const auto& [hour, takings] : active) listed.append(takings);
    } else {
      // Fills the gaps between the first and last busy hours: activity at 8 and 11 lists 8, 9, 10
      // and 11, with zeros for 9 and 10. Quiet hours before or after that stretch are not shown.
      for (int hour = active.begin()->first; hour <= active.rbegin()->first; ++hour) {
        const auto it = active.find(hour);
        listed.append(it == active.end() ? HourTakings{.hour = hour} : it->second);
      }
    }
    if (t.hourDays > 1) line(QStringLiteral("All days added together."));
    c4(lines, QStringLiteral("Hour"), QStringLiteral("Items"), QStringLiteral("Refunds"), QStringLiteral("Money"));
    const auto refunds = [](Pence pence) { return pence == 0 ? QString() : amount(pence); };
    qint64 items = 0;
    Pence refunded = 0;
    Pence pence = 0;
    for (const HourTakings& hour : listed) {
      // Hour 9 prints as "09:00-10:00", and hour 23 ends at 24:00.
      c4(lines, QStringLiteral("%1:00-%2:00").arg(hour.hour, 2, 10, QChar(u'0')).arg(hour.hour + 1, 2, 10, QChar(u'0')),
         QString::number(hour.items), refunds(hour.refundPence), amount(hour.pence));
      items += hour.items;
      refunded += hour.refundPence;
      pence += hour.pence;
    }
    rule();
    c4(lines, QStringLiteral("TOTAL"), QString::number(items), refunds(refunded), amount(pence), true);
  }

  void tillChecks() {
    heading(QStringLiteral("till_checks"), QStringLiteral("TILL CHECKS"));
    // A count of zero reads OK; otherwise the caller's word follows the number, so two card
    // problems with none still open read "2  FIXED".
    const auto check = [](int count, const QString& problem) {
      return QString::number(count) + QStringLiteral("  ") + (count == 0 ? QStringLiteral("OK") : problem);
    };
    const QString look = QStringLiteral("CHECK");
    row(QStringLiteral("Sales not yet sent to office"), check(t.unsentCount, look), t.unsentCount > 0);
    if (t.uploadErrorCount > 0) row(QStringLiteral("Not accepted by office"), check(t.uploadErrorCount, look), true);
    row(QStringLiteral("Sales left on hold"), check(t.heldCount, look), t.heldCount > 0);
    row(QStringLiteral("Card payment problems"),
        check(cardProblemCount, cardProblemOpen ? look : QStringLiteral("FIXED")), cardProblemOpen);
    if (!z && agencyInUse) {
      line(QStringLiteral("Lottery machine checks are done at end"));
      line(QStringLiteral("of day (Z)."));
    }
  }

  // Reads *t.prk without a test; build() calls it only when those totals exist.
  void loyalty() {
    heading(QStringLiteral("loyalty"), QStringLiteral("NEIGHBOUR PERKS"));
    const PrkShiftTotals& prk = *t.prk;
    row(QStringLiteral("Customers scanned"), QString::number(prk.customers));
    row(QStringLiteral("Transactions"), QString::number(prk.sales));
    row(QStringLiteral("Sales"), amount(prk.pence));
    line(QStringLiteral("Discount given"), true);
    row(QStringLiteral("  Colleague"), amount(prk.colleaguePence));
    row(QStringLiteral("  VIP"), amount(prk.vipPence));
    row(QStringLiteral("  Member"), amount(prk.memberPence));
    row(QStringLiteral("Total discount given"), amount(prk.discountPence()), true);
  }

  // --- Closing lines ---

  void finish() {
    QSet<QString> attention;
    // These keys must match the ones cash() and tillChecks() pass to heading(), or the notice
    // cannot name the section.
    if (variance && *variance != 0) attention.insert(QStringLiteral("cash"));
    if (checksNeedLook) attention.insert(QStringLiteral("till_checks"));
    // Lines may move or go in this call, so the positions in `marks` and `attentionAt` no longer
    // hold afterwards and must not be used again.
    _keepSections(
        lines, marks,
        [this](const QString& key) {
          // These two stay even when the shop's list lacks them; build() already leaves them out
          // when they have nothing to show.
          return key == QStringLiteral("tills") || key == QStringLiteral("prices_typed") || on(key);
        },
        attention, attentionAt, o.order);
    // Added after the sections have been sorted, so the closing lines stay at the end and cannot
    // be dropped with a section.
    rule(u'=');
    centred((z ? QStringLiteral("END OF REPORT ") : QStringLiteral("END OF CHECK ")) + number, true);
    if (z) {
      centred(QStringLiteral("This report cannot be run again."));
    } else if (o.shiftOpen) {
      centred(QStringLiteral("Your shift is still open."));
    } else {
      centred(QStringLiteral("This ends your shift. The next Z"));
      centred(QStringLiteral("report includes it."));
    }
    const QString site = o.shop.code.value_or(QString());
    // The stored name is printed only for a shop that has a site code but no shop code.
    if (!site.isEmpty() && o.shop.shopCode.value_or(QString()).isEmpty()) {
      const QDate today = shopTime(now).date();
      // An X number is padded to three digits after the letter, so 7 gives X007, and a missing one
      // counts as 1. A Z number is printed as it is.
      const QString report =
          z ? QString::number(*o.zNumber) : u'X' + QStringLiteral("%1").arg(o.xNumber.value_or(1), 3, 10, QChar(u'0'));
      // Till 2 becomes T2, or P2 in training, and month 3 becomes 03.
      centred(QStringLiteral("Stored as: %1-%2%3-%4-%5-%6-%7")
                  .arg(site, o.training ? QStringLiteral("P") : QStringLiteral("T"))
                  .arg(o.tillNumber)
                  .arg(today.year())
                  .arg(today.month(), 2, 10, QChar(u'0'))
                  .arg(today.day(), 2, 10, QChar(u'0'))
                  .arg(report));
    }
  }

  // Refers to the caller's object, as `approvedBy` and `o` do, so a Report must not outlive the
  // arguments it was made from.
  const ShiftTotals& t;
  const std::optional<QString>& approvedBy;
  Instant now;
  bool cardProblemOpen;
  int cardProblemCount;
  std::optional<Pence> counted;
  const ShiftReadOptions& o;

  bool z = false;
  QString number;
  Pence expected = 0;
  // Empty means not counted and zero means counted and exact; the sections print the two
  // differently.
  std::optional<Pence> variance;
  int customers = 0;
  bool manyDays = false;
  bool checksNeedLook = false;
  // The rows sold() prints, after the constructor's filter; t.departments may hold more.
  QList<DepartmentTakings> departments;
  bool agencyInUse = false;
  QList<PaidOutTotal> paidOutRows;  // sorted by name, which is slow enough to do once

  ReceiptLines lines;
  QList<SectionMark> marks;
  // Stays empty when glance() reserved no line.
  std::optional<qsizetype> attentionAt;
};

}  // namespace

// Spaces around the text are ignored, which allows for a title padded to sit in the middle.
// Otherwise the match is exact, including capitals.
bool isShiftReadTitle(const QString& text) {
  const QString title = text.trimmed();
  return title == kXTitle || title == kXShiftEndTitle || title == kZTitle;
}

// The Report lasts only for this one expression, so its references to the arguments stay valid
// while it is used, and the lines are returned by value.
ReceiptLines shiftRead(const ShiftTotals& totals, const std::optional<QString>& approvedBy, Instant now,
                       bool cardProblemOpen, int cardProblemCount, const std::optional<Pence>& countedPence,
                       const ShiftReadOptions& options) {
  return Report(totals, approvedBy, now, cardProblemOpen, cardProblemCount, countedPence, options).build();
}
