// The rules of a receipt's web link: the backend's base address, then "/r/",
// then the sale's receipt token. Only an https base makes links: a link
// printed on paper must not lead customers over an unprotected connection.
#pragma once

#include <QString>

#include <optional>

// The base address as the till keeps it: surrounding white space trimmed and
// nothing else changed; none when the text is missing, empty, or not an https
// address with a host.
[[nodiscard]] std::optional<QString> usableReceiptBase(const std::optional<QString>& text);

// base + "/r/" + token; none when either is missing or empty, or the base is
// not usable.
[[nodiscard]] std::optional<QString> receiptLinkUrl(const std::optional<QString>& base,
                                                    const std::optional<QString>& token);
