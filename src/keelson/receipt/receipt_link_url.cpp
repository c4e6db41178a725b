/*
 * Checks a receipt base address and joins it to a token; receiptLinkUrl runs the base through
 * usableReceiptBase before joining.
 */
#include "keelson/receipt/receipt_link_url.h"

#include <QUrl>

std::optional<QString> usableReceiptBase(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const QUrl url(trimmed, QUrl::StrictMode);
  // Strict parsing also accepts relative text, which has no scheme or host, so both are tested
  // separately.
  if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
    return std::nullopt;
  return trimmed;
}

std::optional<QString> receiptLinkUrl(const std::optional<QString>& base, const std::optional<QString>& token) {
  if (!token || token->isEmpty()) return std::nullopt;
  const std::optional<QString> usable = usableReceiptBase(base);
  if (!usable) return std::nullopt;
  return *usable + QStringLiteral("/r/") + *token;
}
