// The one message the till sends the customer display: the whole state of the
// sale and the display data as a JSON text, never a change, so the display
// only ever needs the newest one. The till encodes; the display decodes.
#pragma once

#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "keelson/customer_display/slide.h"
#include "keelson/customer_display/till_display_settings.h"
#include "keelson/json_fields.h"

// No sale, a sale in progress, or a sale just completed. Sent by name.
enum class DisplayPhase { idle, sale, thanks };

[[nodiscard]] QString key(DisplayPhase phase);
// The phase named exactly by the text ("idle", "sale", "thanks"), else none.
[[nodiscard]] std::optional<DisplayPhase> displayPhaseFromKey(const QString& text);

// One basket row as the customer sees it.
struct DisplayLine {
  QString name;
  // 0 for a saving row.
  std::int64_t qty = 1;
  // The line's price, or a negative saving.
  std::int64_t pence = 0;
  // A saving or discount, not an item.
  bool saving = false;

  bool operator==(const DisplayLine&) const = default;
};

// A tender taken so far.
struct DisplayPayment {
  // The label shown for the tender.
  QString method;
  std::int64_t pence = 0;

  bool operator==(const DisplayPayment&) const = default;
};

// The nudge under the basket towards a promotion the customer nearly has.
struct DisplayOffer {
  // The product whose promotion is nudged.
  QString product;
  // The deal's label.
  QString deal;
  // What to add next.
  QString step;
  // The promotion group's name.
  std::optional<QString> group;
  // A loyalty member is on the sale and no shop customer.
  bool prk = false;

  bool operator==(const DisplayOffer&) const = default;
};

// The live state of the sale. The till sends a new message only when this or
// the display data change, so equality and the hash take every field.
struct DisplaySnapshot {
  std::optional<DisplayOffer> offer;
  DisplayPhase phase = DisplayPhase::idle;
  // The receipt link for the thank-you QR code.
  std::optional<QString> qr;
  QList<DisplayLine> lines;
  QList<DisplayPayment> payments;

  bool operator==(const DisplaySnapshot&) const = default;

  // No sale: no qr, no offer, nothing in the lists.
  static DisplaySnapshot idleSnapshot() { return {}; }
};

[[nodiscard]] std::size_t qHash(const DisplaySnapshot& snapshot, std::size_t seed = 0) noexcept;

template <>
struct std::hash<DisplaySnapshot> {
  std::size_t operator()(const DisplaySnapshot& snapshot) const noexcept { return qHash(snapshot); }
};

// What one message carries.
struct DisplayMessage {
  DisplayData data;
  DisplaySnapshot snapshot;
};

// The JSON text of one message, compact, keys in the message's fixed order.
[[nodiscard]] QString encodeDisplayMessage(const DisplaySnapshot& snapshot, const DisplayData& data);
// The message in the text, or none when the text is not a well-formed
// message (not JSON, a value of the wrong type, an unknown phase).
[[nodiscard]] std::optional<DisplayMessage> decodeDisplayMessage(const QString& text);

// The slide of one slide row (a row of display_slides, or a slide inside the
// message). A value of the wrong type throws JsonTypeError; the media key and
// the automatic flag do not travel in rows and come back unset.
[[nodiscard]] Slide slideOfRow(const OrderedJson& row);
