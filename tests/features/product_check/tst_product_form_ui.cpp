// The product form offscreen with a small shop: a product with its category,
// a product still to be given one, a weighed one, the ID check override, the
// category list with the keyboard up, and the gate that keeps a form that may
// not change the product (or whose owner says no) from changing anything.
#include <QQuickItem>
#include <QTest>

#include "features/product_check/presentation/form/product_form_controller.h"
#include "keelson/widgets/touch/touch_input_controller.h"
#include "keelson/widgets/touch/touch_target.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"
#include "support/test_gate.h"

using namespace std::chrono_literals;

namespace {

// Without a parent the entry is a top department. With one it is a category inside that
// department, and both share the same type.
Department department(const char* id, const char* name, const char* parent = nullptr) {
  Department d;
  d.id = QString::fromUtf8(id);
  d.name = QString::fromUtf8(name);
  if (parent) d.parentId = QString::fromUtf8(parent);
  d.active = true;
  return d;
}

// Two departments, Drinks and Snacks, with five categories between them: soft, beer, wine, crisps
// and nuts. The "All 5 categories" text depends on this count, so adding an entry here changes
// what that test must expect.
QList<Department> shop() {
  Department beer = department("beer", "Beer", "drinks");
  beer.minAge = 18;
  Department wine = department("wine", "Wine", "drinks");
  wine.minAge = 18;
  // Beer and wine share the age of 18. Only wine has the ban as well, which lets a test tell the
  // two ID checks apart.
  wine.bornBan = true;
  return {department("drinks", "Drinks"), department("soft", "Soft drinks", "drinks"), beer, wine,
          department("snacks", "Snacks"), department("crisps", "Crisps", "snacks"),
          department("nuts", "Nuts", "snacks")};
}

// The ids matter: moving a product to beer is expected to send t-std.
QList<TaxRate> rates() {
  return {TaxRate{QStringLiteral("t-zero"), QStringLiteral("zero"), QStringLiteral("Zero"), 0},
          TaxRate{QStringLiteral("t-std"), QStringLiteral("std"), QStringLiteral("Standard"), 2000},
          TaxRate{QStringLiteral("t-red"), QStringLiteral("reduced"), QStringLiteral("Reduced"), 500}};
}

// An owner that keeps what the form reports, as a real owner would, and
// answers `ensure` as told.
struct FakeOwner final : ProductFormOwner {
  // Built first, while the rest of the owner does not exist yet, and destroyed last. The view
  // reaches the form through show(), not at construction.
  ProductFormController form{*this};
  ProductFormView view;
  bool permit = true;
  // Counts the calls of ensure(), whatever the answer. Zero means that the form refused a tap by
  // itself, without asking.
  int asked = 0;
  // `ensure` answers only once the test opens the gate, as an approval dialog would.
  bool holdEnsure = false;
  TestGate gate;
  QList<ProductEdit> edits;
  QStringList prices;
  QStringList stocks;
  int saves = 0;

  // The starting product is a complete one: it has a category and a VAT rate, its barcode is no
  // scale label, and saving is allowed. Each test changes only the fields it is about.
  FakeOwner() {
    view.title = QStringLiteral("Product check");
    view.saveLabel = QStringLiteral("Save and close");
    view.canSave = true;
    view.name = QStringLiteral("Cola 330ml");
    view.barcode = QStringLiteral("5000112637922");
    view.plu = QStringLiteral("001002");
    view.price = QStringLiteral("1.25");
    view.priceLabel = QStringLiteral("Selling price");
    view.departments = shop();
    view.taxRates = rates();
    view.product.product.id = QStringLiteral("p1");
    view.product.product.name = view.name;
    // Holds the category, not the department. "Drinks" is found through the parent of "soft".
    view.product.product.departmentId = QStringLiteral("soft");
    view.product.product.vatRate = 20;
    view.soldByChangeable = true;
  }
  // The form does not follow changes to view by itself, so a test that alters a field must call
  // this before it looks at the screen.
  void show() { form.setView(view); }

  QCoro::Task<bool> ensure() override {
    // Counted before the wait, so a request that is still held is included. permit is read after
    // the wait and can therefore be set while the request is open.
    ++asked;
    if (holdEnsure) co_await gate.pass();
    co_return permit;
  }
  // The typed text goes back into the view and is shown again, so a box that a test reads has been
  // through the whole round: key, form, owner, form.
  void nameTyped(const QString& text) override {
    view.name = text;
    show();
  }
  void barcodeTyped(const QString& text) override {
    view.barcode = text;
    show();
  }
  // Does nothing, so the move to the name box after Enter has to come from the form.
  void barcodeSubmitted(const QString&) override {}
  void pluTyped(const QString& text) override {
    view.plu = text;
    show();
  }
  void priceTyped(const QString& text) override {
    prices << text;
    view.price = text;
    show();
  }
  void stockTyped(const QString& text) override {
    stocks << text;
    view.stock = text;
    show();
  }
  // Switches the mode and leaves the price text alone. The price in the new mode must come from
  // the form, which sends it back through priceTyped().
  void soldByPicked(bool byWeight) override {
    view.byWeight = byWeight;
    view.per100g = byWeight;
    show();
  }
  void productEdited(const ProductEdit& edit) override {
    // Every edit is recorded, but only the category is carried into the product. VAT and age stay
    // as they were, so after such an edit the form still shows the old values.
    edits << edit;
    if (edit.departmentId) {
      view.product.product.departmentId = *edit.departmentId;
      // A product that has just been given a category no longer has to choose one first.
      view.categoryFirst = false;
    }
    show();
  }
  void onlineButtonPressed() override {}
  void closePressed() override {}
  void savePressed() override { ++saves; }
};

// A plain page, without the touch keyboard. The form is at most 960 wide and centred: at 1440 it
// starts at x 240 and at 1024, where 1008 would be available, at x 32.
const QByteArray kPage = R"(
import QtQuick
import Vantrel.ProductCheck
Rectangle {
    required property ProductFormController controller
    anchors.fill: parent
    color: "#e6e8ec"
    ProductForm {
        controller: parent.controller
        width: Math.min(960, parent.width - 16)
        x: (parent.width - width) / 2
        y: 24
    }
}
)";

// The form on a till screen in touch mode, with its own keyboard.
const QByteArray kTouchPage = R"(
import QtQuick
import Vantrel
import Vantrel.ProductCheck
TouchInputHost {
    id: host
    required property ProductFormController controller
    anchors.fill: parent
    inputMode: "touch"
    ProductForm {
        controller: host.controller
        width: 960
        x: 16
        y: 24
    }
}
)";

// An absent item gives "<missing>", so a test expecting empty text cannot pass because the item is
// not there. An item that has no text property reads as empty.
QString textOf(QmlHarness& harness, const char* name) {
  QQuickItem* item = harness.find(QString::fromLatin1(name));
  return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// False for an item that is absent as well as for one that is hidden, because popups and lists may
// or may not be created before they open. isVisible() also takes hidden parents into account.
bool shown(QmlHarness& harness, const char* name) {
  QQuickItem* item = harness.find(QString::fromLatin1(name));
  return item && item->isVisible();
}

// Whether a tap would do something. An item without an acts property counts as not acting.
bool acts(QmlHarness& harness, const char* name) {
  QQuickItem* item = harness.find(QString::fromLatin1(name));
  return item && item->isVisible() && item->property("acts").toBool();
}

// Keys as a person types them: a tenth of a second apart.
void typeSlowly(QmlHarness& harness, FakeClock& clock, const QString& text) {
  for (const QChar key : text) {
    // The fake clock moves before each key, so the gap to the key before it is there when the key
    // is handled and the text is not taken for a scan.
    clock.advance(100ms);
    harness.type(QString(key));
  }
}

bool load(QmlHarness& harness, FakeOwner& owner, QSize size = QSize(1440, 900), const QByteArray& page = kPage) {
  // The view is set before the page loads, so the items start out from it. The tests that want a
  // list open at the start rely on this.
  owner.show();
  const bool loaded =
      harness.load(page, {{QStringLiteral("controller"), QVariant::fromValue<QObject*>(&owner.form)}}, size);
  // Lets the layout finish before a test clicks or reads. It also runs after a failed load, whose
  // text the callers print from errors().
  harness.settle();
  return loaded;
}

}  // namespace

class TestProductFormUi : public QObject {
  Q_OBJECT

 private slots:
  void aProductWithItsCategory_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("1440x900") << QSize(1440, 900);
    QTest::newRow("1024x768") << QSize(1024, 768);
  }
  void aProductWithItsCategory() {
    QFETCH(QSize, size);
    FakeOwner owner;
    owner.view.chip = QStringLiteral("Found online");
    owner.view.chipTone = FormChip::good;
    owner.view.priceNote = QStringLiteral("Was £1.10 until 3 Mar");
    QmlHarness harness;
    QVERIFY2(load(harness, owner, size), qPrintable(harness.errors()));
    QCOMPARE(textOf(harness, "pf-title"), QStringLiteral("Product check"));
    QCOMPARE(textOf(harness, "pf-department"), QStringLiteral("Drinks"));
    QCOMPARE(textOf(harness, "pf-category"), QStringLiteral("Soft drinks"));
    QCOMPARE(textOf(harness, "pf-vat-value"), QStringLiteral("20%"));
    QCOMPARE(textOf(harness, "pf-sold-value"), QStringLiteral("By the item"));
    QCOMPARE(textOf(harness, "pf-id-value"), QStringLiteral("None"));
    QCOMPARE(textOf(harness, "pf-price"), QStringLiteral("1.25"));
    QCOMPARE(textOf(harness, "pf-stock-unit"), QStringLiteral("units"));
    QVERIFY(shown(harness, "pf-chip"));
    QVERIFY(!shown(harness, "pf-not-in-till"));
    // Not a scale label: the PLU stays grey and Edit does nothing.
    QVERIFY(!acts(harness, "pf-plu-edit"));
    // Two separate locks: the Edit button does not act, and the box cannot be reached by a click
    // of its own.
    QVERIFY(!harness.find(QStringLiteral("pf-plu"))->isEnabled());
    // The row's tag is part of the name, so the pictures of the two sizes do not overwrite each
    // other.
    harness.saveScreen(QStringLiteral("product-form-") + QString::fromLatin1(QTest::currentDataTag()));

    harness.click(QStringLiteral("pf-vat"));
    harness.settle();
    QVERIFY(shown(harness, "pf-vat-std"));
    harness.click(QStringLiteral("pf-vat-reduced"));
    harness.settle();
    // One tap on a rate sends exactly one edit and closes the choices; there is no separate step
    // to confirm.
    QCOMPARE(owner.edits.size(), 1);
    QVERIFY(owner.edits.first().vat);
    QVERIFY(!shown(harness, "pf-vat-std"));

    harness.click(QStringLiteral("pf-save"));
    QCOMPARE(owner.saves, 1);
    // The owner decides this, not the form. The click below still lands on the button, and saves
    // has to stay at 1.
    owner.view.canSave = false;
    owner.show();
    harness.settle();
    QVERIFY(!acts(harness, "pf-save"));
    harness.click(QStringLiteral("pf-save"));
    QCOMPARE(owner.saves, 1);
  }

  void aProductWithoutACategoryChoosesOneFirst() {
    FakeOwner owner;
    owner.view.title = QStringLiteral("Add product");
    owner.view.notInTill = true;
    owner.view.hint = QStringLiteral("Choose a category first.");
    owner.view.categoryFirst = true;
    owner.view.openCategoryFirst = true;
    owner.view.showMissing = true;
    // The VAT rate of 20 set by the owner stays. The dash expected for VAT further down therefore
    // comes from the category not being chosen, not from a rate that is absent.
    owner.view.product.product.departmentId.clear();
    QmlHarness harness;
    QVERIFY2(load(harness, owner), qPrintable(harness.errors()));
    // Open at start, the search box ready.
    QVERIFY(shown(harness, "pf-category-list"));
    // The open list takes the place of the boxes below it, the name among them.
    QVERIFY(!shown(harness, "pf-name"));
    QCOMPARE(textOf(harness, "pf-category-strip"), QStringLiteral("All 5 categories. Picking one sets the department."));
    QVERIFY(shown(harness, "pf-category-wine"));
    harness.saveScreen(QStringLiteral("product-form-choosing-list"));

    // The same field opens and closes the list, so this tap closes the one that was open from the
    // start.
    harness.click(QStringLiteral("pf-category"));
    harness.settle();
    QVERIFY(!shown(harness, "pf-category-list"));
    QCOMPARE(textOf(harness, "pf-department"), QStringLiteral("Select department"));
    QCOMPARE(textOf(harness, "pf-category"), QStringLiteral("Choose category"));
    QCOMPARE(textOf(harness, "pf-vat-value"), QStringLiteral("–"));
    QCOMPARE(textOf(harness, "pf-id-value"), QStringLiteral("Set by category"));
    QVERIFY(shown(harness, "pf-not-in-till"));
    harness.saveScreen(QStringLiteral("product-form-choosing"));

    // VAT and the ID check wait for a category: tapping them opens the list.
    harness.click(QStringLiteral("pf-vat"));
    harness.settle();
    QVERIFY(shown(harness, "pf-category-list"));
    QVERIFY(!shown(harness, "pf-vat-std"));

    // The department narrows the list; "Show all" widens it again.
    harness.click(QStringLiteral("pf-department"));
    harness.settle();
    // Empty text rather than "<missing>": the department list exists now, and has no text property
    // of its own.
    QCOMPARE(textOf(harness, "pf-department-list"), QString());
    QVERIFY(shown(harness, "pf-department-all"));
    harness.click(QStringLiteral("pf-department-snacks"));
    harness.settle();
    QCOMPARE(textOf(harness, "pf-category-strip"), QStringLiteral("Showing Snacks only"));
    QVERIFY(!shown(harness, "pf-category-soft"));
    harness.click(QStringLiteral("pf-category-show-all"));
    harness.settle();
    QVERIFY(shown(harness, "pf-category-soft"));

    harness.click(QStringLiteral("pf-category-search"));
    harness.type(QStringLiteral("zzz"));
    harness.settle();
    QVERIFY(!shown(harness, "pf-category-soft"));

    // The taps above may have asked the owner already. Starting from zero makes the count below
    // that of the pick alone.
    owner.asked = 0;
    // Clears the search through the controller rather than by keys; "zzz" matches nothing, so beer
    // could not be tapped otherwise.
    owner.form.searchCategories(QString());
    harness.settle();
    harness.click(QStringLiteral("pf-category-beer"));
    harness.settle();
    QCOMPARE(owner.asked, 1);
    QCOMPARE(owner.edits.size(), 1);
    QCOMPARE(owner.edits.first().departmentId, std::optional<QString>(QStringLiteral("beer")));
    // The move carries the VAT and the ID check that follow the category.
    QVERIFY(owner.edits.first().vat);
    QCOMPARE(owner.edits.first().vat->taxRateId, std::optional<QString>(QStringLiteral("t-std")));
    QVERIFY(owner.edits.first().age);
    QCOMPARE(owner.edits.first().age->minAge, std::optional<int>(18));
    QVERIFY(!shown(harness, "pf-category-list"));
    QCOMPARE(textOf(harness, "pf-category"), QStringLiteral("Beer"));
    // Still "None", although the edit carried the age of 18: this owner records the age but does
    // not put it into the product.
    QCOMPARE(textOf(harness, "pf-id-value"), QStringLiteral("None"));

    // Picking the category it already has closes the list and sends nothing.
    harness.click(QStringLiteral("pf-category"));
    harness.settle();
    harness.click(QStringLiteral("pf-category-beer"));
    harness.settle();
    QVERIFY(!shown(harness, "pf-category-list"));
    // Still the one edit from before. Sending the same category again would also send its VAT and
    // ID check, over values that staff may have set by hand.
    QCOMPARE(owner.edits.size(), 1);
  }

  void aWeighedProductShowsItsPricePer100g() {
    // Declared before the owner and the harness, so the fake time outlives both.
    FakeClock clock;
    FakeOwner owner;
    owner.view.price = QStringLiteral("24.95");
    QmlHarness harness;
    QVERIFY2(load(harness, owner), qPrintable(harness.errors()));
    harness.click(QStringLiteral("pf-sold"));
    harness.settle();
    harness.click(QStringLiteral("pf-sold-weight"));
    harness.settle();
    QCOMPARE(textOf(harness, "pf-sold-value"), QStringLiteral("By weight"));
    // The same pence, read as a price per 100 g once the frame is done.
    QTRY_COMPARE(textOf(harness, "pf-price"), QStringLiteral("2.495"));
    // The owner must be told as well, or it would go on holding 24.95 as the price per 100 g.
    QCOMPARE(owner.prices.last(), QStringLiteral("2.495"));
    QCOMPARE(textOf(harness, "pf-stock-unit"), QStringLiteral("kg"));
    harness.saveScreen(QStringLiteral("product-form-weighed"));

    harness.click(QStringLiteral("pf-stock"));
    // The box takes each key up to 12.345. The 6 would be a fourth decimal, so it is refused and
    // the text stays.
    typeSlowly(harness, clock, QStringLiteral("12.3456"));
    QCOMPARE(textOf(harness, "pf-stock"), QStringLiteral("12.345"));
    QCOMPARE(owner.stocks.last(), QStringLiteral("12.345"));
  }

  void theIdCheckOverrideChips() {
    FakeOwner owner;
    owner.view.product.product.departmentId = QStringLiteral("wine");
    owner.view.product.product.ageRestricted = true;
    owner.view.product.product.minAge = 18;
    QmlHarness harness;
    QVERIFY2(load(harness, owner), qPrintable(harness.errors()));
    // The wine category's born-on ban shows though the product has none of its own.
    QCOMPARE(textOf(harness, "pf-id-value"), QStringLiteral("Decline 09"));
    harness.click(QStringLiteral("pf-id"));
    harness.settle();
    QVERIFY(shown(harness, "pf-age-decline09"));
    // The value shown comes from the category, so the chip that follows the category's rule is
    // selected. The chip for the ban would be selected for a ban set on the product itself.
    QVERIFY(harness.find(QStringLiteral("pf-age-rule"))->property("selected").toBool());
    QVERIFY(!harness.find(QStringLiteral("pf-age-decline09"))->property("selected").toBool());
    harness.saveScreen(QStringLiteral("product-form-id-chips"));
    harness.click(QStringLiteral("pf-age-16"));
    harness.settle();
    QCOMPARE(owner.edits.size(), 1);
    QVERIFY(owner.edits.first().age);
    // A fixed age replaces the rule for this product, in a single edit, and the chips close.
    QCOMPARE(owner.edits.first().age->minAge, std::optional<int>(16));
    QVERIFY(!shown(harness, "pf-age-16"));

    owner.view.country = QStringLiteral("IE");
    owner.show();
    harness.click(QStringLiteral("pf-id"));
    harness.settle();
    QVERIFY(shown(harness, "pf-age-16"));
    // Tested with find() and not shown(): for this country the chip must not exist at all, while
    // the fixed ages stay.
    QVERIFY(!harness.find(QStringLiteral("pf-age-decline09")));
  }

  void theCategoryListWithTheKeyboardUp() {
    FakeOwner owner;
    owner.view.compact = true;
    QmlHarness harness;
    QVERIFY2(load(harness, owner, QSize(1024, 768)), qPrintable(harness.errors()));
    harness.click(QStringLiteral("pf-category"));
    harness.settle();
    // With compact set the list has a fixed height, to leave room for the keyboard. A change to
    // that height in the form has to be made here too.
    QCOMPARE(harness.find(QStringLiteral("pf-category-list"))->height(), 214.0);
    // The product's own category leads and is marked.
    QVERIFY(harness.find(QStringLiteral("pf-category-soft"))->property("entry").toMap().value("current").toBool());
    harness.saveScreen(QStringLiteral("product-form-list-compact"));
  }

  void aFormThatMayNotChangeTheProductChangesNothing() {
    FakeOwner owner;
    owner.view.editable = false;
    // A scale label, whose PLU could otherwise be edited. The refusal below therefore comes from
    // editable being false and not from the kind of barcode.
    owner.view.barcode = QStringLiteral("2000123004501");
    QmlHarness harness;
    QVERIFY2(load(harness, owner), qPrintable(harness.errors()));
    for (const char* key : {"pf-category", "pf-vat", "pf-id", "pf-sold", "pf-department"}) {
      harness.click(QString::fromLatin1(key));
      harness.settle();
    }
    // A form that may not change the product stops the tap before the owner is reached, so staff
    // see no approval request for something that cannot be allowed.
    QCOMPARE(owner.asked, 0);
    QVERIFY(!shown(harness, "pf-category-list"));
    QVERIFY(!shown(harness, "pf-vat-std"));
    QVERIFY(!acts(harness, "pf-plu-edit"));
    QVERIFY(harness.find(QStringLiteral("pf-price"))->property("readOnly").toBool());

    // Editable, but the owner says no: still nothing.
    owner.view.editable = true;
    owner.permit = false;
    owner.show();
    harness.settle();
    harness.click(QStringLiteral("pf-plu-edit"));
    harness.click(QStringLiteral("pf-category"));
    harness.settle();
    // One request for the PLU and one for the category. A refusal is not remembered: each tap asks
    // again.
    QCOMPARE(owner.asked, 2);
    QVERIFY(!shown(harness, "pf-category-list"));
    QVERIFY(!harness.find(QStringLiteral("pf-plu"))->isEnabled());

    // Approved, Edit unlocks the PLU of a scale label.
    owner.permit = true;
    harness.click(QStringLiteral("pf-plu-edit"));
    harness.settle();
    // Focus arrives after the approval has been answered and the box enabled, so it is waited for.
    QTRY_VERIFY(harness.find(QStringLiteral("pf-plu"))->hasActiveFocus());
  }

  // While the approval is asked another box has the focus (the approval
  // dialog gives it back there when it closes): once allowed, the tapped box
  // takes it, so what staff type next goes into it.
  void aGuardedBoxTakesTheFocusOnceAllowed() {
    FakeOwner owner;
    // The click below leaves ensure() waiting at the gate, which gives the test time to move the
    // focus elsewhere.
    owner.holdEnsure = true;
    QmlHarness harness;
    QVERIFY2(load(harness, owner, QSize(1440, 900)), qPrintable(harness.errors()));
    QQuickItem* price = harness.find(QStringLiteral("pf-price"));
    harness.click(price);
    harness.settle();
    // Plays the dialog handing the focus back to another box. Without this step the price box
    // might simply have kept it from the click.
    harness.find(QStringLiteral("pf-barcode"))->forceActiveFocus();
    owner.gate.open();
    harness.settle();
    QTRY_VERIFY(price->hasActiveFocus());
    // The whole price is selected, so the first key replaces 1.25 instead of adding to it.
    QCOMPARE(price->property("selectedText").toString(), QStringLiteral("1.25"));
  }

  // In touch mode a guarded box opens the keyboard only once the owner
  // allowed the change: not while it is asking, and not at all on a no.
  void aGuardedBoxOpensTheKeyboardOnlyOnceAllowed() {
    FakeOwner owner;
    // Puts the name behind the owner's answer as well. Price and stock ask without any such
    // setting.
    owner.view.nameGuarded = true;
    owner.holdEnsure = true;
    QmlHarness harness;
    QVERIFY2(load(harness, owner, QSize(1440, 900), kTouchPage), qPrintable(harness.errors()));
    auto* keyboard = qvariant_cast<TouchInputController*>(harness.root()->property("touchInputController"));
    QVERIFY(keyboard);
    for (const char* key : {"pf-price", "pf-name"}) {
      QQuickItem* box = harness.find(QString::fromLatin1(key));
      harness.click(box);
      harness.settle();
      QVERIFY2(!keyboard->shown(), key);
      // Lets the waiting request through. The loop relies on the gate being shut again for the
      // next box, whose keyboard must also stay down at first.
      owner.gate.open();
      harness.settle();
      QVERIFY2(keyboard->shown(), key);
      // An open keyboard is not enough: it has to write into the box that was tapped.
      QCOMPARE(keyboard->target()->editor(), box);
      // Put away before the next box, or the check that the keyboard is still down would fail at
      // once.
      keyboard->hide();
      harness.settle();
    }

    // holdEnsure is still set, so the refusal also arrives only after the gate opens, and neither
    // keyboard nor focus may follow it.
    owner.permit = false;
    QQuickItem* stock = harness.find(QStringLiteral("pf-stock"));
    harness.click(stock);
    harness.settle();
    owner.gate.open();
    harness.settle();
    QVERIFY(!keyboard->shown());
    QVERIFY(!stock->hasActiveFocus());

    // A box that is not guarded opens its keyboard at once.
    harness.click(QStringLiteral("pf-barcode"));
    harness.settle();
    QVERIFY(keyboard->shown());
    // Price, name and stock asked once each. The barcode box added nothing.
    QCOMPARE(owner.asked, 3);
  }

  // Enter in the barcode box moves on to the name; a PLU warning marks the
  // box, but a code that is no scale label still keeps the PLU shut.
  void theBarcodeAndPluBoxes() {
    FakeClock clock;
    FakeOwner owner;
    owner.view.pluWarning = QStringLiteral("Used by Cola. Use another PLU.");
    QmlHarness harness;
    QVERIFY2(load(harness, owner), qPrintable(harness.errors()));
    QVERIFY(shown(harness, "pf-plu-warning"));
    QVERIFY(harness.find(QStringLiteral("pf-plu"))->property("readOnly").toBool());
    QVERIFY(!acts(harness, "pf-plu-edit"));

    harness.click(QStringLiteral("pf-barcode"));
    // The click may put the cursor anywhere in the text. End makes sure that the new digit is
    // added after the last one.
    harness.key(Qt::Key_End);
    typeSlowly(harness, clock, QStringLiteral("9x"));
    // The 9 becomes the fourteenth digit, within the limit of 18, and the x is dropped before the
    // owner hears of it.
    QCOMPARE(owner.view.barcode, QStringLiteral("50001126379229"));
    harness.key(Qt::Key_Return);
    QTRY_VERIFY(harness.find(QStringLiteral("pf-name"))->hasActiveFocus());
  }

  void aScannerBurstIntoThePriceBoxLeavesItEmpty() {
    FakeClock clock;
    FakeOwner owner;
    // Starts empty, so what the box shows comes from the keys below alone.
    owner.view.price.clear();
    QmlHarness harness;
    QVERIFY2(load(harness, owner), qPrintable(harness.errors()));
    harness.click(QStringLiteral("pf-price"));
    clock.advance(1s);
    for (const QChar key : QStringLiteral("123")) {
      harness.type(QString(key));
      // Ten milliseconds between keys is a scanner's pace. Four such keys still pass as a price,
      // 1234 giving 12.34, and the fifth marks the burst and empties the box.
      clock.advance(10ms);
    }
    harness.type(QStringLiteral("4"));
    QCOMPARE(textOf(harness, "pf-price"), QStringLiteral("12.34"));
    clock.advance(10ms);
    harness.type(QStringLiteral("5"));
    QCOMPARE(textOf(harness, "pf-price"), QString());
    // The owner has already been sent the prices of the first keys, so it must be sent the empty
    // text too, or it would keep 12.34.
    QCOMPARE(owner.prices.last(), QString());
    // Typed slowly, the price goes in.
    clock.advance(1s);
    for (const QChar key : QStringLiteral("250")) {
      harness.type(QString(key));
      clock.advance(200ms);
    }
    QCOMPARE(textOf(harness, "pf-price"), QStringLiteral("2.50"));
  }
};

// Unlike the guiless tests, this one needs a GUI application, for the windows, the focus and the
// key events.
QTEST_MAIN(TestProductFormUi)
#include "tst_product_form_ui.moc"
