// The session's receipt printing and the receipt screens staff open from the
// sale screen: reprint the last receipt, find a receipt, the day's
// transactions and the receipt list.
#pragma once

#include <QQuickItem>

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/receipt/presentation/printing/receipt_printing.h"
#include "keelson/platform/provider_container.h"
#include "keelson/receipt/sale_record.h"

extern const Provider<ReceiptPrinting> receiptPrintingProvider;

// Each opens over `over` and completes when its screen has gone.
QCoro::Task<> reprintLastReceipt(ProviderContainer& container, QQuickItem* over);
// The sale to start a refund from, or none.
QCoro::Task<std::optional<SaleRecord>> findReceipt(ProviderContainer& container, QQuickItem* over);
QCoro::Task<> openTransactionHistory(ProviderContainer& container, QQuickItem* over);
QCoro::Task<> openReceiptList(ProviderContainer& container, QQuickItem* over);
