// A till layout template: what the sale screen shows and where (the items on
// the 48 × 35 grid), its action bar, menu and quick-key pages, the shape and
// look of its tiles and buttons, and the look the screen is drawn in. Stored as
// a JSON document (see pos_template.cpp), or one of the built-in layouts.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

#include "keelson/json_fields.h"
#include "keelson/pos_template/layout_item.h"
#include "keelson/pos_template/layout_menus.h"
#include "keelson/pos_template/quick_key.h"

// Stored by the ids "standard", "orvik", "orvik-classic" and "orvik-modern".
// The last three are the classic looks, which share one fixed set of items.
enum class LayoutLook { standard, orvik, orvikClassic, orvikModern };
QString toText(LayoutLook look);
std::optional<LayoutLook> layoutLookFromText(const QString& storedId);
bool isClassicLook(LayoutLook look);

// Stored by member name, as are the enumerations below.
enum class InputMode { touch, keyboard };
QString toText(InputMode mode);
std::optional<InputMode> inputModeFromText(const QString& name);
QString labelOf(InputMode mode);

// What the page buttons of the product area list.
enum class GridSource { departments, quickKeys };
QString toText(GridSource source);
std::optional<GridSource> gridSourceFromText(const QString& name);

enum class TileShape { fill, square, wide };
QString toText(TileShape shape);
std::optional<TileShape> tileShapeFromText(const QString& name);
QString labelOf(TileShape shape);
// Width over height of a tile; none for tiles that fill their cell.
std::optional<double> tileAspectRatio(TileShape shape);

enum class TileLook { buttons, list };
QString toText(TileLook look);
std::optional<TileLook> tileLookFromText(const QString& name);
QString labelOf(TileLook look);

enum class ButtonHeight { normal, tall, xl };
QString toText(ButtonHeight height);
std::optional<ButtonHeight> buttonHeightFromText(const QString& name);
QString labelOf(ButtonHeight height);
// Pixels the sale panel adds to the height of its charge button.
int buttonHeightStep(ButtonHeight height);

enum class ButtonShape { pill, square };
QString toText(ButtonShape shape);
std::optional<ButtonShape> buttonShapeFromText(const QString& name);
QString labelOf(ButtonShape shape);

// The screen a layout was designed on, in whole pixels.
struct ScreenSize {
  int width = 1920;
  int height = 1080;

  bool operator==(const ScreenSize&) const = default;
  // "1920 × 1080".
  [[nodiscard]] QString text() const;
  [[nodiscard]] OrderedJson toJson() const;
  // None unless the width is 640 to 7,680 and the height 480 to 4,320, both whole.
  static std::optional<ScreenSize> fromJson(const OrderedJson& value);
};
size_t qHash(const ScreenSize& screen, size_t seed = 0) noexcept;

// How the fixed action buttons of a classic-look template differ from the
// classic items: by place id, none for a removed button, else the action it runs.
using ButtonOverrides = QMap<QString, std::optional<TillAction>>;

struct PosTemplate {
  QString id{};                          // the stored row's id, or a built-in id
  QString name{};                        // 1 to 60 characters
  std::optional<QString> description{};  // built-in templates only
  int version = 4;                       // of the document it was read from
  InputMode inputMode = InputMode::keyboard;
  ScreenSize screen{};
  QList<LayoutItem> items{};  // in drawing order
  GridSource source = GridSource::departments;
  QList<QuickKeyPage> quickKeyPages{};  // at most 12
  TileShape tileShape = TileShape::fill;
  TileLook tileLook = TileLook::buttons;  // product tiles
  bool showPrice = true;
  ButtonHeight charge = ButtonHeight::normal;
  ButtonShape pageButtonShape = ButtonShape::pill;
  bool pageButtonColours = true;
  TileLook pageButtonLook = TileLook::buttons;
  // Own words of a page button by page id (a department id or "favourites").
  QMap<QString, QString> pageLabels{};
  QStringList hiddenPages{};     // page ids not offered
  QList<BarAction> actionBar{};  // 4 to 8 entries, no repeats, Menu among them
  QList<MenuItem> menu{};        // no repeats
  bool clock24h = true;
  LayoutLook look = LayoutLook::standard;

  // The first item of the kind.
  [[nodiscard]] std::optional<LayoutItem> single(ItemKind kind) const;
  // The product grids wholly on the grid, top to bottom, then left to right.
  [[nodiscard]] QList<LayoutItem> productGrids() const;
  [[nodiscard]] bool hasProductButtons() const;
  // Whether any item is a pay button.
  [[nodiscard]] bool paysOnScreen() const;
  // The ids of the classic looks' fixed action buttons that a template may
  // change or remove (every fixed action item but the Menu button).
  static QStringList buttonPlaceIds();
  // Empty outside the classic looks, and for classic templates whose buttons
  // are the fixed ones.
  [[nodiscard]] ButtonOverrides buttons() const;

  struct Changes {
    std::optional<QList<LayoutItem>> items{};
    std::optional<QList<QuickKeyPage>> quickKeyPages{};
  };
  [[nodiscard]] PosTemplate copyWith(const Changes& changes) const;

  // The version 4 document.
  [[nodiscard]] OrderedJson toJson() const;
  // Reads a stored document of any version; never fails. What is missing or
  // unusable takes its default, items that break the layout rules give the
  // default items, and a document that is not an object gives the built-in
  // fallback layout. `rowName`, when given, wins over the document's name.
  static PosTemplate fromJson(const OrderedJson& document, const QString& id,
                              const std::optional<QString>& rowName = std::nullopt);
};
