/*
 * Works out what a submitted code is by asking the cheapest and surest questions in a fixed order
 * and returning at the first answer. The catalogue's product read comes first; only when it finds
 * nothing are the code's own shape, then reduced labels, then scale labels tried. A scale label
 * may supply a product or a switched-off name, which then joins the same closing steps as a direct
 * hit. Failures of the limited look-ups come back as an answer holding the exception, while the
 * later helper queries fall back to a default and carry on.
 */
#include "features/sale_screen/domain/scan/code_look_up.h"

#include <utility>

#include "core/bounded_step.h"
#include "features/customers/domain/prk_member.h"
#include "features/sale/domain/product_query.h"
#include "features/sale/domain/receipt_number_scan.h"
#include "features/sale/domain/scan_classification.h"
#include "keelson/errors.h"

namespace {

using Kind = CodeLookUp::Kind;

// Ends the look-up with the exception kept in the answer, so the caller gets a result to show
// rather than a throw.
CodeLookUp failed(QString code, const char* phrase, const char* fallback, std::exception_ptr error) {
  CodeLookUp out;
  out.kind = Kind::failed;
  out.code = std::move(code);
  out.phrase = QString::fromUtf8(phrase);
  out.fallback = QString::fromUtf8(fallback);
  out.error = std::move(error);
  out.outcome = QStringLiteral("lookup_failed");
  return out;
}

// Passing nullopt as `logged` leaves the outcome code empty but the entry is still to be written;
// only unlogged turns the entry off.
CodeLookUp outcome(Kind kind, QString code, std::optional<QString> logged) {
  CodeLookUp out;
  out.kind = kind;
  out.code = std::move(code);
  out.outcome = std::move(logged);
  return out;
}

CodeLookUp unlogged(Kind kind, QString code) {
  CodeLookUp out = outcome(kind, std::move(code), std::nullopt);
  out.logged = false;
  return out;
}

}  // namespace

// `code` and `context` are taken by value so they live in the coroutine across every suspension;
// `catalogue` is only referenced and must outlive the task.
QCoro::Task<CodeLookUp> lookUpCode(CatalogueRepository& catalogue, QString code, LookUpContext context) {
  auto step = [&context](const char* name) {
    if (context.step) context.step(QString::fromLatin1(name));
  };

  // This read runs before any test of the code's shape, so a catalogue product wins even if its
  // code also looks like a member code or a receipt.
  step("product lookup");
  ScannedProduct scanned;
  const auto started = clockSeam().steadyNow();
  try {
    // The product and its code's pack size come in one read.
    auto find = withinLimit(findScannedForSale(catalogue, code), kLookUpLimit);
    scanned = co_await std::move(find);
  } catch (...) {
    co_return failed(code, "barcode lookup", "Couldn’t look that barcode up. Try again.", std::current_exception());
  }
  std::optional<Product> product = scanned.product;
  // The catalogue may have matched a different form of the code; later steps by `matched` use that
  // form, while the label look-ups use the code as submitted.
  const QString matched = scanned.code.isEmpty() ? code : scanned.code;
  std::optional<ScaleLabel> label;
  std::optional<QString> switchedOff;
  std::optional<Millis> catalogueTime;
  // Timed only for a product found by this first read; one found through a scale label leaves it
  // empty.
  if (product) catalogueTime = std::chrono::duration_cast<Millis>(clockSeam().steadyNow() - started);

  if (!product) {
    // Member codes and receipts are tested before the cashback refusal, so they still work while
    // cashback stands alone. With refunds off, a receipt number falls through to the later tests.
    if (prkUserIdOfCode(code)) co_return unlogged(Kind::member, code);
    if (context.refundsOn && (receiptNumberIn(code) || receiptTokenIn(code))) co_return unlogged(Kind::receipt, code);
    if (context.cashbackOnItsOwn) co_return unlogged(Kind::cashbackOnItsOwn, code);
    if (isNotAProductCode(code)) co_return outcome(Kind::notAProduct, code, QStringLiteral("not_a_barcode"));

    step("reduced label lookup");
    std::optional<ReducedScan> reduced;
    try {
      auto find = withinLimit(catalogue.findReduction(code), kLookUpLimit);
      reduced = co_await std::move(find);
    } catch (...) {
      co_return failed(code, "reduced label lookup", "Couldn’t look that label up. Try again.",
                       std::current_exception());
    }
    if (reduced) {
      if (std::holds_alternative<ReducedLabelEnded>(*reduced))
        co_return outcome(Kind::reductionEnded, code, QStringLiteral("reduction_ended"));
      const auto& live = std::get<ReducedLabel>(*reduced);
      // An existing label with nothing left gets its own answer and does not fall through to the
      // scale label look-up.
      if (live.leftMilli <= 0) co_return outcome(Kind::reductionSoldOut, code, QStringLiteral("reduction_sold_out"));
      CodeLookUp out = outcome(Kind::reduced, code, std::nullopt);
      out.reduction = live;
      out.product = live.product;
      co_return out;
    }

    step("scale label lookup");
    std::optional<ScaleScan> scale;
    try {
      auto find = withinLimit(catalogue.findScaleLabel(code), kLookUpLimit);
      scale = co_await std::move(find);
    } catch (...) {
      co_return failed(code, "scale label lookup", "Couldn’t look that label up. Try again.", std::current_exception());
    }
    if (scale) {
      label = scale->label;
      product = scale->product;
      switchedOff = scale->notForSaleName;
      // Quick add needs a value above zero, at least one PLU code, and a sale rather than wastage.
      // It shares its logged code with the plain unknown label below; only the kind differs.
      if (!product && !switchedOff && scale->label.value > 0 && !scale->label.pluCodes().isEmpty() &&
          !context.wastage) {
        CodeLookUp out = outcome(Kind::scaleLabelForQuickAdd, code, QStringLiteral("scale_label_unknown"));
        out.label = label;
        co_return out;
      }
      // A zero value is refused even when the product is known. A switched-off item with a value
      // passes on to the not-for-sale answer.
      if (scale->label.value == 0 || (!product && !switchedOff))
        co_return outcome(Kind::scaleLabelUnknown, code, QStringLiteral("scale_label_unknown"));
      if (product && !scale->label.saleOf(*product))
        co_return outcome(Kind::scaleLabelMismatch, code, QStringLiteral("scale_label_mismatch"));
    }
  } else if (context.cashbackOnItsOwn) {
    co_return unlogged(Kind::cashbackOnItsOwn, code);
  }

  step("switched-off check");
  // Skipped when a product was found or the scale label already gave the switched-off name. A
  // failure here is reported and the code is treated as not switched off.
  if (!product && !switchedOff) {
    try {
      switchedOff = co_await catalogue.notForSaleName(matched);
    } catch (...) {
      reportError(std::current_exception(), std::nullopt, QStringLiteral("check a product is switched off"));
    }
  }
  if (!product && switchedOff) {
    CodeLookUp out = outcome(Kind::notForSale, matched, QStringLiteral("not_for_sale"));
    out.name = *switchedOff;
    co_return out;
  }

  if (product) {
    step("pack size lookup");
    // Read with the product where the catalogue could, else on its own.
    std::optional<std::int64_t> pack = scanned.product ? scanned.pack : std::nullopt;
    // A product from a scale label always needs this separate read. If it fails the sale goes
    // ahead with a pack of 1, and a stored size below 1 is raised to 1 further down.
    if (!pack) {
      try {
        auto sizing = catalogue.packSize(matched);
        pack = co_await std::move(sizing);
      } catch (...) {
        pack = 1;
      }
    }
    CodeLookUp out = outcome(Kind::product, matched, std::nullopt);
    out.product = product;
    out.label = label;
    out.pack = std::max<std::int64_t>(1, *pack);
    out.catalogueTime = catalogueTime;
    co_return out;
  }

  if (classifyScan(matched) == ScanKind::productBarcode)
    co_return outcome(Kind::unknownBarcode, matched, QStringLiteral("not_found"));

  // Words: logged as not found only when they are all digits (counted).
  CodeLookUp words = outcome(Kind::nothing, code, QStringLiteral("not_found"));
  // In wastage mode, or for text too short to search, the kind stays `nothing`, so the words are
  // never reported as unknown.
  if (context.wastage || isTooShortToSearch(code)) co_return words;
  step("search before quick add");
  try {
    ProductQuery query;
    query.text = code;
    auto search = catalogue.searchProducts(query, 1);
    const QList<Product> found = co_await std::move(search);
    // Only a search that succeeds and finds nothing makes the words unknown; if it throws, the
    // kind stays `nothing`.
    if (found.isEmpty()) words.kind = Kind::unknownWords;
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("search before quick add"));
  }
  co_return words;
}
