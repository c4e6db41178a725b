#include "keelson/receipt/sale_receipt.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <functional>

#include "keelson/brand.h"
#include "keelson/catalogue/kit_share.h"
#include "keelson/catalogue/sale_unit.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "keelson/receipt/receipt_renderer.h"
#include "keelson/rounding.h"

namespace {

constexpr std::array<const char*, 4> kReceiptPrintNames{"always", "ask", "never", "list"};
constexpr std::array<const char*, 7> kDayKeys{"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
constexpr std::array<const char*, 7> kDayNames{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// "Visa ••1234" for a card the machine named; else what was used.
QString paidBy(const PaymentRecord& payment, const QString& voucherName) {
  if (payment.card && payment.card->cardType) {
    const QString type = *payment.card->cardType;
    return payment.card->last4 ? type + QStringLiteral(" \u2022\u2022") + *payment.card->last4 : type;
  }
  return paymentMethodName(payment, voucherName);
}

// A weighed or measured line's quantity and unit price: "0.500 kg @ £2.00/kg".
QString measuredDetail(std::int64_t milli, SaleUnit unit, std::int64_t unitPricePence) {
  return formatQuantity(unit, milli) + QStringLiteral(" @ ") + formatPence(unitPricePence) + u'/' + unitWord(unit);
}

QString componentText(int quantity, const QString& name) {
  return (quantity == 1 ? QString() : QString::number(quantity) + QStringLiteral(" x ")) + name;
}

QString savingLabel(const SaleLineRecord& line) {
  const QString& source = line.discountSource;
  if (source == QLatin1String("promotion") || source == QLatin1String("tier")) {
    return line.promotionName.value_or(QStringLiteral("Offer"));
  }
  if (source == QLatin1String("reduction")) return QStringLiteral("Reduced");
  if (line.discountPercent) return QStringLiteral("Discount ") + QString::number(*line.discountPercent) + u'%';
  return QStringLiteral("Discount");
}

struct VatEntry {
  bool exempt = false;
  int rate = 0;
  std::int64_t grossPence = 0;
  std::int64_t vatPence = 0;
};

// One row per rate, highest first and exempt last, scaled by what the
// sale-wide discount left of the subtotal.
QList<ReceiptVat> vatRows(const QList<VatEntry>& entries, std::int64_t total, std::int64_t subtotal) {
  QList<int> keys;
  QHash<int, std::pair<std::int64_t, std::int64_t>> sums;
  for (const VatEntry& entry : entries) {
    const int key = entry.exempt ? -1 : entry.rate;
    if (!sums.contains(key)) keys.append(key);
    sums[key].first += entry.grossPence;
    sums[key].second += entry.vatPence;
  }
  std::stable_sort(keys.begin(), keys.end(), std::greater<>());
  const auto scaled = [&](std::int64_t pence) {
    return subtotal == 0 ? pence : roundedDiv(WideInt(pence) * total, subtotal);
  };
  QList<ReceiptVat> rows;
  for (const int key : keys) {
    rows.append(ReceiptVat{.rate = key == -1 ? 0 : key,
                           .grossPence = scaled(sums[key].first),
                           .vatPence = scaled(sums[key].second),
                           .exempt = key == -1});
  }
  return rows;
}

bool isExempt(const std::optional<QString>& taxRateId, const QSet<QString>& exempt) {
  return taxRateId && exempt.contains(*taxRateId);
}

std::optional<QString> trimmedOrNone(const std::optional<QString>& text) {
  if (!text || text->trimmed().isEmpty()) return std::nullopt;
  return text->trimmed();
}

// "9am", "5:30pm", "12pm"; a closing time of 00:00 is "midnight".
QString clockText(const QString& time, bool closing) {
  const QStringList parts = time.split(u':');
  bool hoursOk = false;
  const int hours = parts.at(0).trimmed().toInt(&hoursOk);
  bool minutesOk = true;
  const int minutes = parts.size() > 1 ? parts.at(1).trimmed().toInt(&minutesOk) : 0;
  if (!hoursOk || !minutesOk) throw std::runtime_error("an opening time is not a number: " + time.toStdString());
  if (closing && hours == 0 && minutes == 0) return QStringLiteral("midnight");
  const int twelve = hours % 12 == 0 ? 12 : hours % 12;
  QString text = QString::number(twelve);
  if (minutes != 0) text += u':' + QString::number(minutes).rightJustified(2, u'0');
  return text + (hours <= 11 ? QStringLiteral("am") : QStringLiteral("pm"));
}

QString jsonString(const nlohmann::json& value) {
  if (!value.is_string()) throw std::runtime_error("an opening time is not a text");
  return QString::fromStdString(value.get<std::string>());
}

}  // namespace

QString toText(ReceiptPrint print) { return QLatin1String(kReceiptPrintNames.at(std::size_t(print))); }

ReceiptPrint receiptPrintFromCode(const std::optional<QString>& code) {
  for (std::size_t i = 0; i < kReceiptPrintNames.size(); ++i) {
    if (code == QLatin1String(kReceiptPrintNames[i])) return static_cast<ReceiptPrint>(i);
  }
  return ReceiptPrint::never;
}

ReceiptDoc saleDoc(const SaleRecord& sale, int tillNumber, const SaleDocOptions& options) {
  ReceiptDoc doc{.number = sale.receiptNumber, .time = sale.soldAt, .tillNumber = tillNumber};
  std::int64_t lineSavings = 0;
  for (const SaleLineRecord& line : sale.topLines()) {
    ReceiptItem item{.name = line.name,
                     .description = line.description,
                     .amountPence = line.totalPence + line.discountPence,
                     .quantity = line.quantityMilli ? 1 : line.quantity,
                     .barcode = line.barcode};
    if (line.quantityMilli) {
      item.details.append(measuredDetail(*line.quantityMilli, line.saleUnit, line.unitPricePence));
    } else if (line.quantity != 1) {
      item.details.append(QStringLiteral("@ ") + formatPence(line.unitPricePence));
    }
    if (line.isKit) {
      for (const SaleLineRecord& component : sale.componentsOf(line.id)) {
        item.parts.append(componentText(component.quantity, component.name));
      }
    }
    if (line.discountPence > 0) {
      item.savings.append(ReceiptSaving{.label = savingLabel(line), .pence = line.discountPence});
      lineSavings += line.discountPence;
    }
    doc.items.append(item);
  }
  doc.savingsPence = lineSavings + sale.subtotalPence - sale.totalPence;

  QList<ReceiptPayment> payments;
  for (const PaidOutShare& share : sale.paidOutShares()) {
    const QString reason = share.paidOut.reason.value_or(QString());
    payments.append(ReceiptPayment{.label = reason.isEmpty() ? QStringLiteral("Paid out") : reason,
                                   .amountPence = share.creditPence,
                                   .changePence = share.givenBackPence,
                                   .mergeable = false});
  }
  // Winnings paid out against the sale were taken as a cash payment of the
  // credited amount; the paid-out line already shows that money.
  std::optional<qsizetype> winnings;
  const std::int64_t credited = sale.paidOutCreditPence();
  if (sale.paidOutPence() >= 1 && credited >= 1) {
    for (qsizetype i = 0; i < sale.payments.size(); ++i) {
      const PaymentRecord& payment = sale.payments.at(i);
      if (payment.knownMethod() == PaymentMethod::cash && payment.amountPence == credited &&
          payment.changePence.value_or(0) == 0) {
        winnings = i;
        break;
      }
    }
  }
  for (qsizetype i = 0; i < sale.payments.size(); ++i) {
    if (winnings == i) continue;
    const PaymentRecord& payment = sale.payments.at(i);
    payments.append(
        ReceiptPayment{.label = paidBy(payment, options.voucherName),
                       .amountPence = payment.tenderedPence.value_or(payment.amountPence) + payment.cashbackPence,
                       .cashbackPence = payment.cashbackPence,
                       .changePence = payment.changePence.value_or(0),
                       .mergeable = payment.knownMethod() != PaymentMethod::card});
  }
  doc.payments = mergePayments(payments);

  QList<VatEntry> entries;
  for (const SaleLineRecord& line : sale.lines) {
    if (line.isKit) continue;
    entries.append(VatEntry{.exempt = isExempt(line.taxRateId, options.exemptTaxRateIds),
                            .rate = line.vatRate,
                            .grossPence = line.totalPence,
                            .vatPence = line.vatPence});
  }
  doc.vat = vatRows(entries, sale.totalPence, sale.subtotalPence);
  doc.subtotalPence = sale.subtotalPence;
  doc.totalPence = sale.totalPence;
  doc.discountPercent = sale.discountPercent;
  doc.vatPence = sale.vatPence;
  doc.cashier = options.cashier;
  doc.staffNumber = options.staffNumber;
  doc.receiptUrl = options.receiptUrl;
  doc.voided = sale.voided;
  return doc;
}

ReceiptLines saleReceipt(const SaleRecord& sale, int tillNumber, bool copy, const ReceiptDesign& design,
                         const ReceiptShop& shop, const SaleDocOptions& options) {
  return renderReceipt(saleDoc(sale, tillNumber, options), copy, design, shop);
}

ReceiptDoc refundDoc(const ReturnRecord& refund, int tillNumber, const RefundDocOptions& options) {
  ReceiptDoc doc{.refund = true, .number = refund.returnNumber, .time = refund.occurredAt, .tillNumber = tillNumber};
  QList<VatEntry> entries;
  for (const ReturnItemRecord& record : refund.items) {
    const RefundLine& line = record.line;
    const std::int64_t amount = line.totalPence();
    if (!line.isKit) {
      entries.append(VatEntry{.exempt = isExempt(line.taxRateId, options.exemptTaxRateIds),
                              .rate = line.vatRate,
                              .grossPence = amount,
                              .vatPence = vatIn(amount, line.vatRate)});
    }
    // A kit's part goes under its kit, which is always stored just before it.
    if (record.parentItemId && !doc.items.isEmpty()) {
      doc.items.last().parts.append(componentText(line.quantity, line.name));
      continue;
    }
    ReceiptItem item{.name = line.name,
                     .description = line.description,
                     .amountPence = amount,
                     .quantity = line.quantityMilli ? 1 : line.quantity,
                     .barcode = line.barcode,
                     .reason = trimmedOrNone(line.reason)};
    if (line.quantityMilli)
      item.details.append(measuredDetail(*line.quantityMilli, line.saleUnit, line.unitPricePence));
    doc.items.append(item);
  }
  QList<ReceiptPayment> payments;
  for (const PaymentRecord& payment : refund.payments) {
    QString to;
    if (payment.card || payment.unknownMethod) {
      to = paidBy(payment, options.voucherName);
    } else if (payment.method == PaymentMethod::voucher) {
      to = options.voucherName;
    } else {
      to = paymentMethodName(payment, options.voucherName).toLower();
    }
    payments.append(ReceiptPayment{.label = QStringLiteral("To ") + to,
                                   .amountPence = payment.amountPence,
                                   .mergeable = payment.knownMethod() != PaymentMethod::card});
  }
  doc.payments = mergePayments(payments);
  doc.vat = vatRows(entries, refund.totalPence, refund.subtotalPence);
  doc.subtotalPence = refund.subtotalPence;
  doc.totalPence = refund.totalPence;
  doc.vatPence = refund.vatPence;
  doc.cashier = options.cashier;
  doc.staffNumber = options.staffNumber;
  doc.originalReceipt = options.originalReceipt;
  doc.reason = refund.reason;
  return doc;
}

ReceiptLines refundReceipt(const ReturnRecord& refund, int tillNumber, bool copy, const ReceiptDesign& design,
                           const ReceiptShop& shop, const RefundDocOptions& options) {
  return renderReceipt(refundDoc(refund, tillNumber, options), copy, design, shop);
}

ReceiptDoc voidSaleDoc(const VoidSaleRecord& record, const std::optional<QString>& approverName,
                       const std::optional<QString>& cashier, const std::optional<int>& staffNumber, int tillNumber) {
  ReceiptDoc doc{.time = record.occurredAt, .tillNumber = tillNumber};
  for (const VoidSaleLine& line : record.lines.value_or(QList<VoidSaleLine>())) {
    ReceiptItem item{.name = line.name, .amountPence = line.amountPence};
    if (line.quantityMilli % 1000 == 0) {
      item.quantity = int(line.quantityMilli / 1000);
    } else {
      item.details.append(formatMilli(line.quantityMilli, 3) + QStringLiteral(" kg"));
    }
    doc.items.append(item);
  }
  doc.subtotalPence = record.amountPence;
  doc.totalPence = record.amountPence;
  doc.cashier = cashier;
  doc.staffNumber = staffNumber;
  doc.reason = trimmedOrNone(record.reason);
  doc.voidSale = true;
  doc.approvedBy = approverName;
  return doc;
}

ReceiptLines voidSaleReceipt(const VoidSaleRecord& record, const std::optional<QString>& approverName,
                             const std::optional<QString>& cashier, const ReceiptDesign& design,
                             const ReceiptShop& shop, const std::optional<int>& staffNumber, int tillNumber) {
  ReceiptLines lines =
      renderReceipt(voidSaleDoc(record, approverName, cashier, staffNumber, tillNumber), true, design, shop);
  if (record.lines) return lines;
  const ReceiptLine notKept(QStringLiteral("Items weren\u2019t kept for this one."), {.center = true});
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (lines.at(i).part() != ReceiptPart::totals) continue;
    const bool ruleAbove = i > 0 && lines.at(i - 1).kind() == ReceiptLineKind::text && !lines.at(i - 1).part() &&
                           !lines.at(i - 1).text().isEmpty() &&
                           lines.at(i - 1).text().count(u'-') == lines.at(i - 1).text().size();
    lines.insert(ruleAbove ? i - 1 : i, notKept);
    return lines;
  }
  lines.append(notKept);
  return lines;
}

std::optional<QString> weekHours(const std::optional<QString>& json) {
  if (!json) return std::nullopt;
  try {
    const nlohmann::json week = nlohmann::json::parse(json->toStdString());
    if (!week.is_object()) throw std::runtime_error("the opening hours are not an object");
    std::array<QString, 7> days;
    for (std::size_t d = 0; d < kDayKeys.size(); ++d) {
      const auto found = week.find(kDayKeys[d]);
      if (found == week.end() || found->is_null()) continue;
      if (!found->is_array()) throw std::runtime_error("a day's opening hours are not a list");
      QStringList times;
      for (const nlohmann::json& slot : *found) {
        if (!slot.is_object()) throw std::runtime_error("an opening time slot is not an object");
        times.append(clockText(jsonString(slot.value("open", nlohmann::json())), false) + QStringLiteral(" - ") +
                     clockText(jsonString(slot.value("close", nlohmann::json())), true));
      }
      days.at(d) = times.join(QStringLiteral(", "));
    }
    QStringList lines;
    std::size_t d = 0;
    while (d < days.size()) {
      if (days.at(d).isEmpty()) {
        ++d;
        continue;
      }
      std::size_t last = d;
      while (last + 1 < days.size() && days.at(last + 1) == days.at(d)) ++last;
      const QString first = QLatin1String(kDayNames[d]);
      const QString end = QLatin1String(kDayNames[last]);
      const QString run =
          last == d ? first
                    : (last == d + 1 ? first + QStringLiteral(", ") + end : first + QStringLiteral(" - ") + end);
      lines.append(run + QStringLiteral(": ") + days.at(d));
      d = last + 1;
    }
    if (lines.isEmpty()) return std::nullopt;
    lines.prepend(QStringLiteral("Opening hours"));
    return lines.join(u'\n');
  } catch (const std::exception&) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("reading opening hours for a receipt"));
    return std::nullopt;
  }
}

QString printFileName(const QString& title) {
  static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|]"));
  static const QRegularExpression spaces(QStringLiteral(" {2,}"));
  QString name = title;
  name.replace(QStringLiteral(" \u00B7 "), QStringLiteral(" "));
  name.replace(unsafe, QStringLiteral(" "));
  name.replace(spaces, QStringLiteral(" "));
  return Brand::fileName(name.trimmed());
}

QString cashSlipFileName(const QString& kind, Instant time, int tillNumber) {
  const QDateTime wall = shopTime(time).toQDateTime();
  return kind + u' ' + QLatin1String(kDayNames.at(std::size_t(wall.date().dayOfWeek() - 1))) +
         wall.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral("-T") + QString::number(tillNumber) + u'-' +
         wall.toString(QStringLiteral("HHmmss"));
}
