// The results grid and the online details panel drawn offscreen on a check
// dialog's design surface, over grids and rows built by the
// real rules: a column still checking, missing and used cells, "Use all"
// enabled and greyed, the rows' scrolled height; and the panel's rows with
// the ID check first, its "New category" tag and both pairs of keys. Each
// case saves a picture for review.
#include <QQuickItem>
#include <QTest>

#include <memory>
#include <set>

#include "features/product_check/domain/check_results.h"
#include "features/product_check/presentation/check_button.h"
#include "features/product_check/presentation/check_results_view.h"
#include "features/product_check/presentation/online_details_view.h"
#include "keelson/widgets/touch/touch_input_controller.h"
#include "keelson/widgets/touch/touch_target.h"
#include "support/qml_harness.h"

namespace {

// `host` is filled in by the harness when the scene loads. The grid reads `host.results` through a
// binding, so it redraws on the host's `changed` signal, and taps go back as the side and row
// keys. `canvasHeight` repeats the root's 632 because the line heights are worked out from it.
const QByteArray kGrid =
    "import QtQuick\nimport Vantrel\nimport Vantrel.ProductCheck\n"
    "Rectangle { width: 960; height: 632; color: PosColor.surface; property QtObject host\n"
    "  CheckResultsGrid { x: 20; y: 20; width: 920; canvasHeight: 632; results: host.results\n"
    "    take: (side, row) => host.take(side, row); useAll: side => host.useAll(side) } }\n";

// The same wiring for the details panel: rows come in through `host.details`, and the four actions
// go back to the host, which changes its rows and signals a redraw.
const QByteArray kPanel =
    "import QtQuick\nimport Vantrel\nimport Vantrel.ProductCheck\n"
    "Rectangle { width: 960; height: 760; color: PosColor.surface; property QtObject host\n"
    "  OnlineDetailsPanel { x: 20; y: 20; width: 920; canvasHeight: 760; details: host.details\n"
    "    useOnline: key => host.useOnline(key); keepMine: key => host.keepMine(key)\n"
    "    keepAllOnline: () => host.keepAllOnline(); keepAllMine: () => host.keepAllMine() } }\n";

// The check key on a form whose box has the till's keyboard up.
const QByteArray kKey =
    "import QtQuick\nimport Vantrel\nimport Vantrel.ProductCheck\n"
    "Rectangle { width: 600; height: 420; color: PosColor.surface; property QtObject button\n"
    "  property TouchInputController touchInputController: TouchInputController { id: keys }\n"
    "  TextInput { id: box; width: 100; height: 20 }\n"
    "  TouchTarget { id: target; editor: box }\n"
    "  Component.onCompleted: keys.show(target)\n"
    "  CheckButton { x: 20; y: 20; model: button } }\n";

// The form behind the key: it notes the sources it is asked to check.
struct Starter final : CheckStarter {
  QStringList started;
  // Notes the source and runs nothing, so the button keeps whatever state the test gives it
  // through setControl.
  void startCheck(CheckSource source) override { started << nameOf(source); }
};

// The parent is fixed to `d-drinks`, which makes each of these a category and not a department.
// `vat` is a whole percentage, and no minimum age is set, so none of them asks for an ID check.
Department category(const char* id, const char* name, int vat) {
  Department department;
  department.id = QString::fromLatin1(id);
  department.name = QString::fromLatin1(name);
  department.parentId = QStringLiteral("d-drinks");
  department.active = true;
  department.vatRate = vat;
  return department;
}

QList<Department> shop() {
  Department drinks;
  drinks.id = QStringLiteral("d-drinks");
  drinks.name = QStringLiteral("Drinks");
  drinks.active = true;
  return {drinks, category("c-juice", "Fruit Juice", 20), category("c-wine", "Wine", 20)};
}

// The last number counts hundredths of a percent, so 2000 goes with a product's `vatRate` of 20
// and 500 with one of 5.
QList<TaxRate> rates() {
  return {TaxRate{QStringLiteral("tr-std"), QStringLiteral("std"), QStringLiteral("Standard"), 2000},
          TaxRate{QStringLiteral("tr-red"), QStringLiteral("reduced"), QStringLiteral("Reduced"), 500}};
}

// A product of the shop in Fruit Juice, and what the online catalogue found
// for it: a longer name, the same category, a reduced VAT rate, £2.75.
struct Cordial {
  Product product;
  // The constructor copies this into `online`. Changing it later does not reach the answer the
  // grid is built from.
  FoundOnline details;
  OnlinePrice online;

  Cordial() {
    product.name = QStringLiteral("Cordial");
    product.departmentId = QStringLiteral("c-juice");
    product.vatRate = 20;
    product.pricePence = 250;
    details.name = QStringLiteral("Bottle Green Elderflower Cordial Sparkling Presse 750ml");
    // Written in lower case on purpose: it has to match the shop's "Fruit Juice" regardless of
    // case, which makes the category cell read as used.
    details.categoryName = QStringLiteral("fruit juice");
    details.vatRate = 5;
    online.rrpPence = 275;
    online.confidence = 80;
    // Comes last because it takes a copy: a field of `details` set after this line would be
    // missing from the answer.
    online.details = std::make_shared<FoundOnline>(details);
  }

  // Reads the product afresh on every call. A test can therefore change `product` between two
  // calls and see the same answer turn from new to used.
  [[nodiscard]] ColumnInput column(const QString& side, std::optional<OnlinePrice> answer, bool busy) const {
    ColumnInput input;
    input.side = side;
    input.answer = std::move(answer);
    input.busy = busy;
    input.ourCategoryId = product.departmentId;
    input.ourName = product.name;
    input.ourPence = product.pricePence;
    input.departments = shop();
    // Null both when there is no answer and when the answer carries no details; ruleCells takes
    // null and then gives no VAT or ID check cell. The pointer is borrowed from `input.answer`,
    // which keeps the details alive.
    const FoundOnline* found = input.answer ? input.answer->details.get() : nullptr;
    input.rules = ruleCells(found, product, shop(), rates());
    return input;
  }

  // The shop's own values, as the card of our product shows them first.
  [[nodiscard]] BothColumn mine() const {
    // Fills three cells and leaves VAT and ID check empty, so a VAT row brought in by another
    // column shows a placeholder here. Cells are indexed by the numeric value of BothRow.
    BothColumn column;
    column.side = kMineSide;
    column.title = QStringLiteral("Yours");
    const auto own = [](const QString& text) {
      // The empty `take` makes these cells inert: they are marked used, but a tap on one hands the
      // form nothing.
      return BothCell{.text = text, .used = true, .take = {}, .counts = true, .worth = true};
    };
    column.cells[static_cast<int>(BothRow::name)] = own(product.name);
    column.cells[static_cast<int>(BothRow::category)] = own(QStringLiteral("Fruit Juice"));
    column.cells[static_cast<int>(BothRow::price)] = own(QStringLiteral("£2.50"));
    return column;
  }
};

// The form the grid is drawn on: it holds the grid and notes every take.
class GridHost : public QObject, public CheckAnswerTaker {
  Q_OBJECT
  Q_PROPERTY(QVariantMap results READ results NOTIFY changed)

 public:
  std::optional<CheckBothResults> grid;
  QStringList taps;

  // The signal is what makes the QML binding read `results` again; replacing the grid without it
  // would leave the old one on screen.
  void show(std::optional<CheckBothResults> next) {
    grid = std::move(next);
    emit changed();
  }
  [[nodiscard]] QVariantMap results() const { return resultsForView(grid); }
  // A tap makes a round trip: QML passes the two keys, takeCell looks the cell up in `grid`, and
  // if it may be taken calls back one of the take methods below on this same object.
  Q_INVOKABLE void take(const QString& side, const QString& row) { takeCell(grid, side, row, *this); }
  Q_INVOKABLE void useAll(const QString& side) { takeColumn(grid, side, *this); }

  void takeName(const QString& name) override { taps << QStringLiteral("name ") + name; }
  void takeCategory(const Department& category) override { taps << QStringLiteral("category ") + category.id; }
  void takePrice(std::int64_t pence) override { taps << QStringLiteral("price ") + QString::number(pence); }
  // VAT and ID check arrive as side and row, not as a value, so the note reads for example "online
  // vat" where a price reads "price 275".
  void takeRule(const QString& side, BothRow row) override { taps << side + QLatin1Char(' ') + keyOf(row); }
  void takeAll(const QString& side) override { taps << QStringLiteral("all ") + side; }

 signals:
  void changed();
};

// The form that owns the detail rows: each choice changes its rows, and the
// panel is drawn again from them.
class DetailsHost : public QObject, public OnlineDetailsActions {
  Q_OBJECT
  Q_PROPERTY(QVariantMap details READ details NOTIFY changed)

 public:
  // The ID check is given last so that the panel's own ordering can be seen. The category is the
  // one row that starts on the online value and the one flagged as a new category. The test relies
  // on it being at index 1.
  QList<OnlineDetailLine> lines{
      {{OnlineDetail::name, QStringLiteral("Cordial"),
        QStringLiteral("Bottle Green Elderflower Cordial Sparkling Presse 750ml glass bottle"), false},
       false},
      {{OnlineDetail::category, QStringLiteral("Fruit Juice"), QStringLiteral("Cordials and Squash"), true}, true},
      {{OnlineDetail::idCheck, QStringLiteral("None"), QStringLiteral("Challenge 25"), false}, false}};

  [[nodiscard]] QVariantMap details() const { return onlineDetailsForView(lines); }
  // QML sends a text key. chooseDetail turns it into the matching OnlineDetail and calls the
  // overload taking that type, which ends in `set`.
  Q_INVOKABLE void useOnline(const QString& key) { chooseDetail(key, true, *this); }
  Q_INVOKABLE void keepMine(const QString& key) { chooseDetail(key, false, *this); }
  Q_INVOKABLE void keepAllOnline() override { setAll(true); }
  Q_INVOKABLE void keepAllMine() override { setAll(false); }

  void useOnline(OnlineDetail detail) override { set(detail, true); }
  void keepMine(OnlineDetail detail) override { set(detail, false); }

 signals:
  void changed();

 private:
  // Rows are matched by their detail and not by position, and `changed` is sent even when nothing
  // matched, so the panel is always rebuilt from `lines`.
  void set(OnlineDetail detail, bool used) {
    for (OnlineDetailLine& line : lines) {
      if (line.row.detail == detail) line.used = used;
    }
    emit changed();
  }
  void setAll(bool used) {
    for (OnlineDetailLine& line : lines) line.used = used;
    emit changed();
  }
};

// A missing item gives a text no cell would show, so a failed comparison tells a wrong name from
// an empty label.
QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QStringLiteral("<missing>"); }

// A missing item counts as not selected, so a check that expects false does not by itself show
// that the key exists.
bool selected(QQuickItem* item) { return item && item->property("selected").toBool(); }

// Whether the "Used" mark after a cell's words is showing.
bool markedUsed(QQuickItem* cell) { return cell && cell->property("used").toBool(); }

}  // namespace

// The hosts and the button are created before loading, because the scene takes them as an initial
// property, and are then given to the scene's root as children so that they go away with it. Each
// test afterwards drives the QML by item name and reads the result from the host or from the
// items.
class TestCheckPanelsUi : public QObject {
  Q_OBJECT

 private slots:
  // One column has an answer and the other is still waiting, beside the shop's own values. The
  // host never changes its grid when something is taken, so the later clicks meet the same cells
  // as the first.
  void aColumnStillCheckingBesideAnAnsweredOne() {
    const Cordial cordial;
    std::set<BothRow> shown;
    auto* host = new GridHost;
    host->show(CheckBothResults::of({bothColumn(cordial.column(kOnlineSide, cordial.online, false)),
                                     bothColumn(cordial.column(kCommunitySide, std::nullopt, true))},
                                    shown, cordial.mine()));
    QmlHarness harness;
    QVERIFY2(harness.load(kGrid, {{"host", QVariant::fromValue(static_cast<QObject*>(host))}}, QSize(960, 632)),
             qPrintable(harness.errors()));
    host->setParent(harness.root());
    harness.settle();

    // The found VAT differs, so its row shows; nothing found asks for an ID check.
    QVERIFY(harness.find("cb-online-vat"));
    // The row appears when a column has something to compare; neither the found details nor the
    // product carries an age.
    QVERIFY(!harness.find("cb-online-idcheck"));
    QCOMPARE(textOf(harness.find("cb-mine-title")), QStringLiteral("Yours"));
    QCOMPARE(textOf(harness.find("cb-online-title")), QStringLiteral("Online catalogue"));
    QCOMPARE(textOf(harness.find("cb-community-title")), QStringLiteral("Community catalogue · checking"));
    QCOMPARE(textOf(harness.find("cb-community-name")), QStringLiteral("Checking…"));
    // The shop's column was built without a VAT cell. The online column brings the row in, and the
    // gap is filled with a placeholder.
    QCOMPARE(textOf(harness.find("cb-mine-vat")), QStringLiteral("VAT not available"));
    QCOMPARE(textOf(harness.find("cb-online-vat")), QStringLiteral("5%"));
    QCOMPARE(textOf(harness.find("cb-online-price")), QStringLiteral("£2.75"));
    // "fruit juice" resolves to `c-juice`, the product's own category, so it is marked used. The
    // price is not, as 275 pence was found against 250.
    QVERIFY(markedUsed(harness.find("cb-online-category")));
    QVERIFY(!markedUsed(harness.find("cb-online-price")));
    // Four rows on a 632-high screen: lines of 34, the rows in 141.
    QCOMPARE(harness.find("cb-rows")->height(), 141.0);
    // A single line takes 38 with its spacing, as the line height cases in tst_check_results.cpp
    // show, so four need 152. The 141 given to them is less, and the rest is reached by scrolling.
    QCOMPARE(harness.find("cb-online-name")->height(), 34.0);
    harness.saveScreen("check-results-checking");

    // Cells of a checking column, placeholders and the shop's own column take nothing.
    harness.click("cb-community-name");
    harness.click("cb-community-price");
    harness.click("cb-mine-vat");
    harness.click("cb-use-all-community");
    QVERIFY(!harness.find("cb-use-all-mine"));
    // Checked before the clicks that do count, so a stray tap is not mixed up with them.
    QCOMPARE(host->taps, QStringList{});
    harness.click("cb-online-price");
    harness.click("cb-online-vat");
    harness.click("cb-use-all-online");
    QCOMPARE(host->taps, (QStringList{"price 275", "online vat", "all online"}));
  }

  // Once the product holds everything a column offers, its "Use all" has nothing left to do. The
  // two columns show both sides of that rule: online is used up, while community still has a name
  // to give.
  void settledColumnsWithOnlyUsedValuesGreyTheirUseAll() {
    Cordial cordial;
    std::set<BothRow> shown;
    // The grid began with the VAT row, then the product took the found VAT
    // and price: the row stays, marked used.
    CheckBothResults::of({bothColumn(cordial.column(kOnlineSide, cordial.online, false))}, shown);
    // Category already matches, so VAT, price and name are what is left to bring level with the
    // found details. `shown` still remembers the VAT row from the call above.
    cordial.product.vatRate = 5;
    cordial.product.taxRateId = QStringLiteral("tr-red");
    cordial.product.pricePence = 275;
    cordial.product.name = cordial.details.name;
    // This answer has no price and no details, just a checker's name. Its name cell is therefore
    // real and the other rows fall back to placeholders.
    OnlinePrice community;
    community.source = QStringLiteral("community");
    community.checkerName = QStringLiteral("Elderflower cordial (Corner Shop)");
    auto* host = new GridHost;
    host->show(CheckBothResults::of({bothColumn(cordial.column(kOnlineSide, cordial.online, false)),
                                     bothColumn(cordial.column(kCommunitySide, community, false))},
                                    shown));
    QmlHarness harness;
    QVERIFY2(harness.load(kGrid, {{"host", QVariant::fromValue(static_cast<QObject*>(host))}}, QSize(960, 632)),
             qPrintable(harness.errors()));
    host->setParent(harness.root());
    harness.settle();

    // Nothing differs any more, so a new set of checks would leave this row out. It is here
    // because `shown` already contained it.
    QVERIFY(markedUsed(harness.find("cb-online-vat")));
    QVERIFY(markedUsed(harness.find("cb-online-name")));
    QCOMPARE(textOf(harness.find("cb-community-price")), QStringLiteral("Community price not available"));
    QCOMPARE(textOf(harness.find("cb-community-category")), QStringLiteral("Category not available"));
    QCOMPARE(textOf(harness.find("cb-community-vat")), QStringLiteral("VAT not available"));
    QCOMPARE(textOf(harness.find("cb-community-name")), QStringLiteral("Elderflower cordial (Corner Shop)"));
    harness.saveScreen("check-results-settled");

    // Greyed, so the click is lost, as is the one on the price placeholder below.
    harness.click("cb-use-all-online");
    harness.click("cb-community-price");
    QCOMPARE(host->taps, QStringList{});
    // Still enabled because the checker's name differs from the product's.
    harness.click("cb-use-all-community");
    QCOMPARE(host->taps, QStringList{"all community"});
  }

  // The starter is declared before the harness and so is still there when the scene and its button
  // are destroyed. The keyboard is already up when the scene finishes loading, through
  // `Component.onCompleted`.
  void runningACheckPutsTheKeyboardAway() {
    Starter starter;
    auto* button = new CheckButton(nullptr, starter);
    button->setControl(false, std::nullopt, true);
    QmlHarness harness;
    QVERIFY2(harness.load(kKey, {{"button", QVariant::fromValue(static_cast<QObject*>(button))}}, QSize(600, 420)),
             qPrintable(harness.errors()));
    button->setParent(harness.root());
    harness.settle();
    auto* keys = qvariant_cast<TouchInputController*>(harness.root()->property("touchInputController"));
    QVERIFY(keys && keys->shown());

    // The community source sits behind the "more" key, so it takes two clicks. The check starts on
    // the second.
    harness.click("pf-check-more");
    harness.click("pf-check-community");
    QCOMPARE(starter.started, QStringList{"community"});
    QVERIFY(!keys->shown());

    // A key the form has disabled leaves the keyboard as it is.
    keys->show(harness.root()->findChild<TouchTarget*>());
    // Now the key is disabled and shows the community source. The keyboard was raised again just
    // above, so that a click wrongly handled would be seen to lower it.
    button->setControl(true, CheckSource::community, false);
    harness.settle();
    harness.click("pf-check");
    QVERIFY(keys->shown());
    QCOMPARE(starter.started, QStringList{"community"});
  }

  // Each click runs the full loop: key, host, changed rows, new map, redrawn panel. Items are
  // looked up again after a click and not kept from before, as the panel is given new rows each
  // time.
  void onlineDetailsPanelSwitchesRowsAndAll() {
    auto* host = new DetailsHost;
    QmlHarness harness;
    QVERIFY2(harness.load(kPanel, {{"host", QVariant::fromValue(static_cast<QObject*>(host))}}, QSize(960, 760)),
             qPrintable(harness.errors()));
    host->setParent(harness.root());
    harness.settle();

    QQuickItem* idCheck = harness.find("od-row-idCheck");
    QQuickItem* name = harness.find("od-row-name");
    QVERIFY(idCheck && name && harness.find("od-row-category"));
    // The host lists the ID check last, so its place above the name comes from
    // onlineDetailsForView.
    QVERIFY(idCheck->y() < name->y());
    QCOMPARE(harness.findAll("od-new-category").size(), 3);
    int tags = 0;
    // Every row carries the tag item, three in all, but it is visible on the new category alone.
    // That is why visibility is counted and not just the items found.
    for (QQuickItem* tag : harness.findAll("od-new-category")) tags += tag->isVisible() ? 1 : 0;
    QCOMPARE(tags, 1);
    QCOMPARE(textOf(harness.find("od-online-idCheck")), QStringLiteral("Challenge 25"));
    QCOMPARE(textOf(harness.find("od-ours-category")), QStringLiteral("Fruit Juice"));
    // Some rows online and some not: neither of the pair for all is selected.
    QVERIFY(!selected(harness.find("od-all-online")));
    QVERIFY(!selected(harness.find("od-all-mine")));
    QVERIFY(selected(harness.find("od-use-category")));
    QVERIFY(selected(harness.find("od-keep-name")));
    harness.saveScreen("online-details-mixed");

    harness.click("od-use-name");
    QVERIFY(selected(harness.find("od-use-name")));
    QVERIFY(!selected(harness.find("od-keep-name")));
    harness.click("od-keep-category");
    // Index 1 is the category, which started on the online value. The host's own data is checked
    // here, not just the look of the key.
    QVERIFY(!host->lines[1].used);

    harness.click("od-all-online");
    QVERIFY(selected(harness.find("od-all-online")));
    QVERIFY(!selected(harness.find("od-all-mine")));
    for (const OnlineDetailLine& line : host->lines) QVERIFY(line.used);
    harness.saveScreen("online-details-all-online");

    harness.click("od-all-mine");
    QVERIFY(selected(harness.find("od-all-mine")));
    QVERIFY(selected(harness.find("od-keep-idCheck")));
    // A tap on the selected key still runs its action.
    harness.click("od-all-mine");
    QVERIFY(selected(harness.find("od-all-mine")));
  }
};

// Needs a GUI application for the same reason as the other offscreen tests: real Quick items are
// created and clicked.
QTEST_MAIN(TestCheckPanelsUi)
#include "tst_check_panels_ui.moc"
