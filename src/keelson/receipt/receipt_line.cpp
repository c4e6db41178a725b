/*
 * Builds receipt lines, converts them to and from JSON, and fits text to the paper and the
 * printer. The name tables serve both directions: toText indexes them by enum value and byName
 * searches them for the same index. A line stored by toPrinted is rebuilt by fromPrinted through
 * the same factories and constructor that made it, while toJson is a shorter form that nothing
 * here reads back. printSafe sorts characters with the helpers in the unnamed namespace, and the
 * order of its tests decides the result.
 */
#include "keelson/receipt/receipt_line.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <string>

namespace {

// The position of the match is cast straight to the enum, so "right" at index 2 gives
// ReceiptAlign::right. The comparison is exact, including case.
template <typename E, std::size_t N>
std::optional<E> byName(const QString& name, const std::array<const char*, N>& names) {
  for (std::size_t i = 0; i < N; ++i) {
    if (name == QLatin1String(names[i])) return static_cast<E>(i);
  }
  return std::nullopt;
}

// These tables must keep the order and length of their enums. Swapping two names would silently
// change what already stored lines mean.
constexpr std::array<const char*, 4> kKindNames{"text", "logo", "qr", "barcode"};
constexpr std::array<const char*, 3> kAlignNames{"left", "center", "right"};
constexpr std::array<const char*, 3> kSizeNames{"small", "normal", "large"};
constexpr std::array<const char*, 2> kBarcodeNames{"code128", "code39"};

// A value of the wrong type reads as missing instead of throwing, which lets fromPrinted make a
// line out of damaged input.
std::optional<QString> stringField(const nlohmann::ordered_json& json, const char* key) {
  if (!json.is_object()) return std::nullopt;
  const auto it = json.find(key);
  if (it == json.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

std::string utf8(const QString& text) { return text.toStdString(); }

// The characters Windows-1252 puts where Latin-1 has its C1 controls.
bool isCodePageExtra(char32_t c) {
  static const std::u32string extras = U"€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ";
  return extras.find(c) != std::u32string::npos;
}

// Emoji, pictographs, zero-width characters and variation selectors: nothing
// a receipt can show, and nothing worth a "?".
bool isDropped(char32_t c) {
  return c >= 0x1F000 || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2B00 && c <= 0x2BFF) || (c >= 0x200B && c <= 0x200F) ||
         c == 0x2060 || c == 0x20E3 || (c >= 0xFE00 && c <= 0xFE0F);
}

const QHash<char32_t, QChar>& plainLetters() {
  static const QHash<char32_t, QChar> table = [] {
    // The two strings are paired by position, so a letter added here needs exactly one counterpart
    // at the same place below. Letters the code page already holds, such as Š and ž, are absent
    // because printSafe keeps them before it looks here.
    const std::u32string from = U"ŁłĄąĆćĘęŃńŚśŹźŻżČčĎďĚěŇňŘřŤťŮůıİĞğŞşĀāĒēĪīŌōŪūȘșȚțĂăĐđŐőŰű′″";
    const QString to = QStringLiteral("LlAaCcEeNnSsZzZzCcDdEeNnRrTtUuiIGgSsAaEeIiOoUuSsTtAaDdOoUu'\"");
    QHash<char32_t, QChar> map;
    for (std::size_t i = 0; i < from.size(); ++i) map.insert(from[i], to.at(qsizetype(i)));
    return map;
  }();
  return table;
}

}  // namespace

QString toText(ReceiptLineKind kind) { return QLatin1String(kKindNames.at(std::size_t(kind))); }
QString toText(ReceiptAlign align) { return QLatin1String(kAlignNames.at(std::size_t(align))); }
QString toText(ReceiptSize size) { return QLatin1String(kSizeNames.at(std::size_t(size))); }
QString toText(ReceiptBarcodeType type) { return QLatin1String(kBarcodeNames.at(std::size_t(type))); }
std::optional<ReceiptAlign> receiptAlignFromText(const QString& name) {
  return byName<ReceiptAlign>(name, kAlignNames);
}
std::optional<ReceiptSize> receiptSizeFromText(const QString& name) { return byName<ReceiptSize>(name, kSizeNames); }
std::optional<ReceiptBarcodeType> receiptBarcodeTypeFromText(const QString& name) {
  return byName<ReceiptBarcodeType>(name, kBarcodeNames);
}
QString labelOf(ReceiptBarcodeType type) {
  return type == ReceiptBarcodeType::code128 ? QStringLiteral("Code 128") : QStringLiteral("Code 39");
}

ReceiptLine::ReceiptLine(QString text, const ReceiptTextOptions& options)
    : _text(std::move(text)),
      _bold(options.bold),
      _align(options.align.value_or(options.center ? ReceiptAlign::center : ReceiptAlign::left)),
      _size(options.size),
      _part(options.part) {}

ReceiptLine ReceiptLine::logo(QString address, std::optional<ReceiptPart> part) {
  ReceiptLine line;
  line._kind = ReceiptLineKind::logo;
  line._data = std::move(address);
  line._align = ReceiptAlign::center;
  line._part = part;
  return line;
}

ReceiptLine ReceiptLine::qr(QString data, ReceiptAlign align, std::optional<ReceiptPart> part) {
  ReceiptLine line;
  line._kind = ReceiptLineKind::qr;
  line._data = std::move(data);
  line._align = align;
  line._part = part;
  return line;
}

ReceiptLine ReceiptLine::barcode(QString data, ReceiptBarcodeType type, ReceiptAlign align,
                                 std::optional<ReceiptPart> part) {
  ReceiptLine line;
  line._kind = ReceiptLineKind::barcode;
  line._data = std::move(data);
  // Set for barcodes only; on other kinds it stays none, which toPrinted writes as null.
  line._barcodeType = type;
  line._align = align;
  line._part = part;
  return line;
}

// Leaves out whatever has its default value, and centring has a flag of its own: a bold, centred
// "TOTAL" gives text, bold and center, with no align or size.
nlohmann::ordered_json ReceiptLine::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["text"] = utf8(_text);
  if (_bold) json["bold"] = true;
  if (_align == ReceiptAlign::center) json["center"] = true;
  if (_align == ReceiptAlign::right) json["align"] = "right";
  if (_size != ReceiptSize::normal) json["size"] = utf8(toText(_size));
  return json;
}

nlohmann::ordered_json ReceiptLine::toPrinted() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["kind"] = utf8(toText(_kind));
  json["text"] = utf8(_text);
  json["bold"] = _bold;
  json["align"] = utf8(toText(_align));
  json["size"] = utf8(toText(_size));
  // Absent values are written as null, which stringField reads back as missing.
  json["part"] = _part ? nlohmann::ordered_json(utf8(apiNameOf(*_part))) : nlohmann::ordered_json(nullptr);
  json["data"] = _data ? nlohmann::ordered_json(utf8(*_data)) : nlohmann::ordered_json(nullptr);
  json["barcodeType"] =
      _barcodeType ? nlohmann::ordered_json(utf8(toText(*_barcodeType))) : nlohmann::ordered_json(nullptr);
  return json;
}

ReceiptLine ReceiptLine::fromPrinted(const nlohmann::ordered_json& json) {
  const ReceiptAlign align =
      receiptAlignFromText(stringField(json, "align").value_or(QString())).value_or(ReceiptAlign::left);
  const std::optional<ReceiptPart> part = receiptPartFromApi(stringField(json, "part").value_or(QString()));
  const QString data = stringField(json, "data").value_or(QString());
  const QString kind = stringField(json, "kind").value_or(QString());
  // The stored align is not passed on, because a logo is always centred. The non-text kinds return
  // before bold, size and text are read and keep the defaults for those.
  if (kind == QLatin1String("logo")) return logo(data, part);
  if (kind == QLatin1String("qr")) return qr(data, align, part);
  if (kind == QLatin1String("barcode")) {
    const auto type = receiptBarcodeTypeFromText(stringField(json, "barcodeType").value_or(QString()));
    return barcode(data, type.value_or(ReceiptBarcodeType::code128), align, part);
  }
  // The order of the tests matters: on a const JSON value, the [] lookup needs an object that
  // holds the key, and get<bool> throws on another type.
  const bool bold = json.is_object() && json.contains("bold") && json["bold"].is_boolean() && json["bold"].get<bool>();
  const ReceiptSize size =
      receiptSizeFromText(stringField(json, "size").value_or(QString())).value_or(ReceiptSize::normal);
  return ReceiptLine(stringField(json, "text").value_or(QString()),
                     {.bold = bold, .align = align, .size = size, .part = part});
}

int columnsFor(ReceiptSize size, int paperColumns) {
  switch (size) {
    case ReceiptSize::small:
      // Multiplies before dividing so that whole-number division loses as little as possible: 42
      // gives 56, and 32 gives 128 / 3 = 42. Large text gets 21 and 16.
      return paperColumns * 4 / 3;
    case ReceiptSize::large:
      return paperColumns / 2;
    case ReceiptSize::normal:
      break;
  }
  return paperColumns;
}

int receiptColumnsOf(const ReceiptLines& lines) {
  qsizetype widest = 0;
  for (const ReceiptLine& line : lines) {
    // Other sizes would mislead: a full small line on 32-column paper is 42 long and would look
    // like a normal line on wide paper.
    if (line.kind() == ReceiptLineKind::text && line.size() == ReceiptSize::normal) {
      widest = std::max(widest, line.text().size());
    }
  }
  // Only an exact 32 counts, so an empty list, or one whose widest normal line is 31, gives 42.
  return widest == 32 ? 32 : 42;
}

QString printSafe(const QString& text) {
  QString out;
  out.reserve(text.size());
  bool lost = false;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    char32_t c = text.at(i).unicode();
    // Joins a surrogate pair into one code point, so an emoji is tested and dropped as a whole. A
    // lone surrogate stays as it is and ends as "?" in the last branch.
    if (QChar::isHighSurrogate(c) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
      c = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
      ++i;
    }
    // Must be tested before the control characters: tabs and line breaks would otherwise be
    // removed and the words around them run together.
    if (c == 9 || c == 10 || c == 13 || c == 160) {
      out += u' ';
    } else if (c < 32 || c == 127) {
      // A control byte would reach the printer as a command (ESC, GS, a
      // cut or a drawer kick): it is taken out, never printed.
    } else if (c >= 128 && c <= 159) {
      // Tested before the 255 limit below, which would otherwise let these control codes through
      // unchanged.
      out += u'?';
    } else if (c <= 255 || isCodePageExtra(c)) {
      // Kept as they are, so é and € pass through; turning them into the printer's own bytes is
      // left to later code.
      out += QChar(char16_t(c));
    } else if (isDropped(c)) {
      // Nothing is written in its place; the flag only asks for the gap to be closed at the end.
      lost = true;
    } else if (const auto it = plainLetters().constFind(c); it != plainLetters().constEnd()) {
      out += *it;
    } else {
      out += u'?';
    }
  }
  // Text that lost nothing returns here with its runs of spaces untouched, so deliberate padding
  // survives.
  if (!lost) return out;
  // The gap a dropped emoji leaves between words closes to one space.
  static const QRegularExpression gap(QStringLiteral("(\\S) {2,}(\\S)"));
  // "Tea 🍵 cup" has become "Tea", two spaces and "cup", and ends as "Tea cup". Spaces at either
  // end stay, since the pattern needs a non-space on both sides.
  return out.replace(gap, QStringLiteral("\\1 \\2"));
}

QString middleCut(const QString& text, int n) {
  if (n < 1) return QString();
  if (text.size() <= n) return text;
  // Two dots would leave no room for any of the name, so it is simply cut.
  if (n <= 2) return text.left(n);
  // The head and tail share what the dots leave, the head taking the odd one. "Strawberry Jam" cut
  // to 9 has a head of 4 and a tail of 9 - 2 - 4 = 3, giving "Stra..Jam".
  const int head = (n - 1) / 2;
  return text.left(head) + QStringLiteral("..") + text.right(n - 2 - head);
}
