/*
 * Builds the till's ready-made layouts and fixed item lists as plain data and finds a layout by
 * its id. Small helpers turn grid cells into items, one function for each arrangement strings them
 * into a list, and builtIn wraps such a list with the settings the layouts share. The full
 * arrangements fill a grid 48 columns wide and 35 rows high, counted from the top left. Lists
 * handed out are built once, on the first call, and returned as implicitly shared copies, so a
 * caller can change its own without touching the next one's.
 */
#include "keelson/pos_template/built_in_layouts.h"

namespace {
// Sets only what items of every kind have. What a kind needs besides, such as an action, a tender
// or an amount, is filled in by the helpers below. Ids must differ within one list, because
// itemsProblem refuses a repeated id.
LayoutItem place(const char* id, ItemKind kind, int x, int y, int w, int h) {
  LayoutItem item;
  item.id = QString::fromLatin1(id);
  item.kind = kind;
  item.x = x;
  item.y = y;
  item.w = w;
  item.h = h;
  return item;
}

LayoutItem action(const char* id, int x, int y, int w, int h, TillAction runs,
                  std::optional<KeyTint> tint = std::nullopt, std::optional<QString> label = std::nullopt) {
  LayoutItem item = place(id, ItemKind::action, x, y, w, h);
  item.action = runs;
  item.tint = tint;
  item.label = std::move(label);
  return item;
}

// The count is stored as given. The product block in defaultItems is made with place instead, so
// it keeps the default count.
LayoutItem products(const char* id, int x, int y, int w, int h, int count, std::optional<KeyTint> tint = std::nullopt) {
  LayoutItem item = place(id, ItemKind::products, x, y, w, h);
  item.count = count;
  item.tint = tint;
  return item;
}

LayoutItem payButton(const char* id, int x, int y, int w, int h, TenderKind tender) {
  LayoutItem item = place(id, ItemKind::tender, x, y, w, h);
  item.tender = tender;
  return item;
}

// The amount is in pence: 500 is £5 and 5000 is £50. itemProblem accepts 1 to 100000, so a value
// written in pounds by mistake would pass the check at a hundredth of its worth.
LayoutItem note(const char* id, int x, int y, int w, int h, std::int64_t pence,
                std::optional<KeyTint> tint = std::nullopt) {
  LayoutItem item = place(id, ItemKind::cashNote, x, y, w, h);
  item.amountPence = pence;
  item.tint = tint;
  return item;
}

// The second product block (13 rows) and the keypad under it (16 rows) add up to the 29 rows of
// the first block, so both stacks end at row 32, where the bar begins. A change to one height has
// to be made good in the other.
QList<LayoutItem> convenienceItems() {
  return {
      place("customer", ItemKind::customer, 0, 0, 14, 3), place("search", ItemKind::search, 14, 0, 20, 3),
      place("clock", ItemKind::clock, 34, 0, 14, 3),      products("products", 0, 3, 22, 29, 20),
      products("products-2", 22, 3, 12, 13, 6),           place("keypad", ItemKind::keypad, 22, 16, 12, 16),
      place("bar", ItemKind::bar, 0, 32, 34, 3),          place("sale", ItemKind::sale, 34, 3, 14, 32),
  };
}

// The sale panel runs down to row 35 on the left, so the bar starts at column 14 instead of 0.
QList<LayoutItem> offLicenceItems() {
  return {
      place("customer", ItemKind::customer, 0, 0, 14, 3),
      place("sale", ItemKind::sale, 0, 3, 14, 32),
      place("search", ItemKind::search, 14, 0, 21, 3),
      place("clock", ItemKind::clock, 35, 0, 13, 3),
      products("products", 14, 3, 23, 29, 20),
      action("void-transaction", 37, 3, 11, 5, TillAction::voidTransaction, KeyTint::red),
      place("keypad", ItemKind::keypad, 37, 13, 11, 19),
      place("bar", ItemKind::bar, 14, 32, 34, 3),
  };
}

// Cash and Card share their row and height and touch at column 41, which closeGap needs to join
// them: with Card taken away, Cash grows from 7 to 14 columns.
QList<LayoutItem> bakeryItems() {
  return {
      place("search", ItemKind::search, 0, 0, 34, 3),
      products("products", 0, 3, 34, 29, 24),
      place("bar", ItemKind::bar, 0, 32, 34, 3),
      place("sale", ItemKind::sale, 34, 0, 14, 20),
      payButton("cash", 34, 20, 7, 6, TenderKind::cash),
      payButton("card", 41, 20, 7, 6, TenderKind::card),
      note("note-1000", 34, 26, 7, 3, 1000),
      note("note-2000", 41, 26, 7, 3, 2000),
      place("customer", ItemKind::customer, 34, 29, 14, 6),
  };
}

// There is no bar, so the menu button is what lets this list pass sellProblem. The pay buttons
// stand in one column with equal widths and touching edges (rows 20 to 25, 25 to 29 and 29 to 35),
// so the others can take over the rows of one that is removed.
QList<LayoutItem> serviceCounterItems() {
  return {
      place("customer", ItemKind::customer, 0, 0, 14, 3),
      place("search", ItemKind::search, 14, 0, 18, 3),
      place("clock", ItemKind::clock, 32, 0, 16, 3),
      place("sale", ItemKind::sale, 0, 3, 18, 20),
      place("payment", ItemKind::payment, 0, 23, 14, 12),
      action("paid-in", 14, 23, 4, 3, TillAction::paidIn),
      action("void-line", 14, 26, 4, 3, TillAction::voidLine),
      action("price-check", 14, 29, 4, 3, TillAction::priceCheck),
      action("lock", 14, 32, 4, 3, TillAction::lock, KeyTint::red),
      products("products", 18, 3, 22, 16, 12),
      place("keypad", ItemKind::keypad, 18, 19, 14, 12),
      action("void-transaction", 32, 19, 8, 4, TillAction::voidTransaction, KeyTint::red),
      action("refund", 32, 23, 8, 4, TillAction::refund),
      action("park", 18, 31, 7, 4, TillAction::park, KeyTint::purple),
      action("recall", 25, 31, 7, 4, TillAction::recall, KeyTint::purple),
      action("reprint", 32, 31, 8, 4, TillAction::reprint, KeyTint::purple),
      action("menu", 40, 3, 8, 5, TillAction::menu, KeyTint::teal),
      note("note-500", 40, 8, 8, 4, 500, KeyTint::blue),
      note("note-1000", 40, 12, 8, 4, 1000, KeyTint::blue),
      note("note-2000", 40, 16, 8, 4, 2000, KeyTint::blue),
      payButton("cash", 40, 20, 8, 5, TenderKind::cash),
      payButton("voucher", 40, 25, 8, 4, TenderKind::voucher),
      payButton("card", 40, 29, 8, 6, TenderKind::card),
  };
}

// The name and description are decoded as UTF-8 because some hold characters such as é and ’,
// which take more than one byte; read as Latin-1, each byte would show as a character of its own.
// A layout that names no bar gets the default one.
PosTemplate builtIn(const char* id, const char* name, const char* description, InputMode input, LayoutLook look,
                    QList<LayoutItem> items, QList<BarAction> bar = defaultActionBar()) {
  PosTemplate layout;
  layout.id = QString::fromLatin1(id);
  layout.name = QString::fromUtf8(name);
  layout.description = QString::fromUtf8(description);
  layout.version = 4;
  layout.inputMode = input;
  layout.screen = ScreenSize{1920, 1080};
  layout.items = std::move(items);
  layout.source = GridSource::quickKeys;
  layout.quickKeyPages = {QuickKeyPage{QStringLiteral("Quick keys"), {}}};
  layout.actionBar = std::move(bar);
  layout.menu = defaultMenu();
  layout.look = look;
  return layout;
}

// The order carries meaning: fallbackTemplate takes the first entry, and the tile shape below is
// set by position. Ids and shown names do not line up either: the layout shown as Classic has the
// id "orvik", while "orvik-classic" is the one shown as Legacy.
QList<PosTemplate> makeBuiltIns() {
  QList<PosTemplate> layouts{
      builtIn("orvik", "Vantrel Classic",
              "The classic UK EPOS counter, modern: number pad, notes, Cash and Card on the screen.", InputMode::touch,
              LayoutLook::orvik, classicFixedItems()),
      builtIn("orvik-modern", "Vantrel Modern",
              "The same counter as Vantrel Classic, in the back office\u2019s soft colours.", InputMode::touch,
              LayoutLook::orvikModern, classicFixedItems()),
      builtIn("orvik-classic", "Vantrel Legacy", "The classic UK EPOS counter, as it has always looked.",
              InputMode::touch, LayoutLook::orvikClassic, classicFixedItems()),
      builtIn("convenience", "Vantrel Scan",
              "Mostly scanning, with quick keys for news, bags and hot food, and a number pad for codes.",
              InputMode::keyboard, LayoutLook::standard, convenienceItems(),
              {BarAction::voidLine, BarAction::priceCheck, BarAction::park, BarAction::recall, BarAction::refund,
               BarAction::profile, BarAction::menu}),
      builtIn("off-licence", "Off-licence",
              "Touch: the customer and sale on the left, big quick keys, No sale, Paid out and a number pad.",
              InputMode::touch, LayoutLook::standard, offLicenceItems()),
      builtIn("bakery", "Bakery & caf\u00e9", "Big square quick keys, Cash and Card on the screen.", InputMode::touch,
              LayoutLook::standard, bakeryItems()),
      builtIn("service-counter", "Service counter",
              "Touch: big quick keys, a number pad, notes, Cash and Card on the screen.", InputMode::touch,
              LayoutLook::standard, serviceCounterItems()),
  };
  // Counting from 0, entry 5 is the bakery. Adding or moving an entry ahead of it would give the
  // square tiles to another layout.
  layouts[5].tileShape = TileShape::square;
  return layouts;
}
}  // namespace

// The left block stacks 4, 2, 18, 6 and 4 rows and the right one 18, 6, 3, 3 and 4, both 34, which
// leaves the last row for the status line. withFixedItems carries the shop's products over by the
// ids "product-1" and "product-2", so renaming either loses the stored pick. The labels "Logout"
// and "Receipt" are repeated in withButtons and must be changed in both places.
QList<LayoutItem> classicFixedItems() {
  static const QList<LayoutItem> items{
      action("lock", 0, 0, 4, 4, TillAction::lock, std::nullopt, QStringLiteral("Logout")),
      action("refund", 4, 0, 4, 4, TillAction::refund),
      action("reprint", 8, 0, 4, 4, TillAction::reprint, std::nullopt, QStringLiteral("Receipt")),
      action("paid-out", 12, 0, 4, 4, TillAction::paidOut),
      action("menu", 16, 0, 4, 4, TillAction::menu),
      action("exit", 20, 0, 4, 4, TillAction::exit),
      products("product-1", 24, 0, 6, 5, 1, KeyTint::green),
      products("product-2", 30, 0, 6, 5, 1, KeyTint::yellow),
      place("search", ItemKind::search, 0, 4, 24, 2),
      place("sale", ItemKind::sale, 0, 6, 24, 18),
      place("totals", ItemKind::totals, 0, 24, 24, 6),
      action("void-transaction", 0, 30, 4, 4, TillAction::voidTransaction),
      action("void-line", 4, 30, 4, 4, TillAction::voidLine),
      action("line-up", 8, 30, 3, 4, TillAction::lineUp),
      action("line-down", 11, 30, 3, 4, TillAction::lineDown),
      action("hold-recall", 14, 30, 4, 4, TillAction::holdRecall),
      action("price-check", 18, 30, 3, 4, TillAction::priceCheck),
      action("discount", 21, 30, 3, 4, TillAction::lineDiscount),
      place("quick-keys", ItemKind::quickKeys, 24, 6, 12, 25),
      place("keypad", ItemKind::keypad, 36, 0, 12, 18),
      payButton("cash", 36, 18, 12, 6, TenderKind::cash),
      note("note-100", 36, 24, 4, 3, 100),
      note("note-200", 40, 24, 4, 3, 200),
      note("note-500", 44, 24, 4, 3, 500),
      note("note-1000", 36, 27, 4, 3, 1000),
      note("note-2000", 40, 27, 4, 3, 2000),
      note("note-5000", 44, 27, 4, 3, 5000),
      payButton("voucher", 36, 30, 4, 4, TenderKind::voucher),
      payButton("card", 40, 30, 8, 4, TenderKind::card),
      place("status", ItemKind::statusLine, 0, 34, 48, 1),
  };
  return items;
}

// The left stack of 3, 2, 27 and 3 rows and the right one of 3 and 32 both fill 35 rows. The bar
// and the sale panel are there because sellProblem asks for them.
QList<LayoutItem> defaultItems() {
  static const QList<LayoutItem> items{
      place("search", ItemKind::search, 0, 0, 21, 3),
      place("clock", ItemKind::clock, 21, 0, 13, 3),
      place("pageButtons", ItemKind::pageButtons, 0, 3, 34, 2),
      place("products", ItemKind::products, 0, 5, 34, 27),
      place("bar", ItemKind::bar, 0, 32, 34, 3),
      place("customer", ItemKind::customer, 34, 0, 14, 3),
      place("sale", ItemKind::sale, 34, 3, 14, 32),
  };
  return items;
}

// This arrangement is only 32 rows high. Moved down by the 3 rows of v3HeaderRow, its four items
// land exactly where defaultItems has them: the products go from row 2 to 5 and the bar from 29 to
// 32.
QList<LayoutItem> v3DefaultArrangement() {
  static const QList<LayoutItem> items{
      place("pageButtons", ItemKind::pageButtons, 0, 0, 34, 2),
      place("products", ItemKind::products, 0, 2, 34, 27),
      place("bar", ItemKind::bar, 0, 29, 34, 3),
      place("sale", ItemKind::sale, 34, 0, 14, 32),
  };
  return items;
}

// The widths 43 and 5 fill all 48 columns, so no item can share these rows.
QList<LayoutItem> v3HeaderRow() {
  static const QList<LayoutItem> items{
      place("search", ItemKind::search, 0, 0, 43, 3),
      place("clock", ItemKind::clock, 43, 0, 5, 3),
  };
  return items;
}

QList<PosTemplate> builtInTemplates() {
  static const QList<PosTemplate> layouts = makeBuiltIns();
  return layouts;
}

// The match is exact, case included. An id that is neither retired nor built in comes back
// unchanged, so builtInById still finds nothing for it.
QString currentId(const QString& id) {
  static const QStringList retired{"keyboard", "touch",        "classic", "corner-shop",
                                   "butcher",  "scanner-lane", "boutique"};
  return retired.contains(id) ? QStringLiteral("orvik") : id;
}

// Retired ids are translated first, so "butcher" finds "orvik", while an unknown id gives nothing
// and leaves the choice of a fallback to the caller.
std::optional<PosTemplate> builtInById(const QString& id) {
  const QString wanted = currentId(id);
  for (const PosTemplate& layout : builtInTemplates())
    if (layout.id == wanted) return layout;
  return std::nullopt;
}

// Relies on "orvik" staying first in makeBuiltIns.
PosTemplate fallbackTemplate() { return builtInTemplates().first(); }
