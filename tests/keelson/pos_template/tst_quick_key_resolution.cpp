// The keys a quick-key page shows: defaults for an untouched page (starter
// departments or the top-level departments), cashback charge keys gone, keys
// for "Cashback" departments merged into one cashback key, and the cashback key
// added to the first page of a till that offers cashback.
#include <QTest>

#include "keelson/pos_template/layout_fixtures.h"
#include "keelson/pos_template/quick_key_resolution.h"

namespace {

using Keys = QList<QuickKey>;
using Departments = QList<DepartmentRecord>;

// The empty parent is what makes a record top-level. Records are live with sort 0 unless a test
// says otherwise, so departments made with the defaults are ordered by name alone.
DepartmentRecord top(const char* id, const char* name, int sort = 0, bool live = true) {
  return {QString::fromLatin1(id), live, QString::fromUtf8(name), std::nullopt, sort};
}

// The parent's id comes first. Departments and categories share one record type and differ only in
// having a parent, but keys for them have different kinds.
DepartmentRecord under(const char* parent, const char* id, const char* name, int sort = 0, bool live = true) {
  return {QString::fromLatin1(id), live, QString::fromUtf8(name), QString::fromLatin1(parent), sort};
}

QuickKey department(const char* id) { return {QuickKeyKind::department, QString::fromLatin1(id)}; }
QuickKey category(const char* id) { return {QuickKeyKind::category, QString::fromLatin1(id)}; }
QuickKey product(const char* id) { return {QuickKeyKind::product, QString::fromLatin1(id)}; }

// Takes the key by value and returns the changed copy, so a look can be put on any key without
// touching the one passed in.
QuickKey looked(QuickKey key, const char* label, KeyTint tint, const char* colour) {
  key.label = QString::fromUtf8(label);
  key.tint = tint;
  key.colour = QString::fromLatin1(colour);
  return key;
}

QuickKeyPage page(const char* name, const Keys& keys = {}) { return {QString::fromUtf8(name), keys}; }

// The cashback charge department with its category, and a "Cashback" department.
Departments withCashbackDepartments(Departments departments) {
  // "Fee" has no cashback in its own name, so it can only be recognised through its parent. The
  // odd spaces and capitals in "  CashBack " make the name match only when it is trimmed and
  // compared without case.
  departments << top("charge", "Cashback charge", 50) << under("charge", "fee", "Fee", 51)
              << top("cashback", "  CashBack ", 52);
  return departments;
}

// Eleven live top-level departments without categories, named d00 to d10,
// listed backwards so that only sorting puts them in order.
Departments elevenDepartments() {
  Departments departments;
  for (int i = 10; i >= 0; --i) {
    // Two digits with a leading zero keep name order and number order the same; without it "d10"
    // would sort before "d2".
    const QByteArray id = QStringLiteral("d%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1();
    // Dividing by three gives groups that share a sort value: d00 to d02 get 0, d03 to d05 get 1,
    // d06 to d08 get 2, d09 and d10 get 3. Inside a group only the name can decide the order.
    departments << DepartmentRecord{QString::fromLatin1(id), true, QString::fromLatin1(id), std::nullopt, i / 3};
  }
  return departments;
}

// The expected keys in sorted order, counting up from d00. A count above eleven would name
// departments that elevenDepartments() does not make.
Keys departmentKeys(int count) {
  Keys keys;
  for (int i = 0; i < count; ++i)
    keys << QuickKey{QuickKeyKind::department, QStringLiteral("d%1").arg(i, 2, 10, QLatin1Char('0'))};
  return keys;
}

}  // namespace

class TestQuickKeyResolution : public QObject {
  Q_OBJECT
 private slots:
  void onlyAnEmptyPageNamedQuickKeysIsUntouched_data() {
    QTest::addColumn<QuickKeyPage>("page");
    QTest::addColumn<bool>("untouched");
    // Being untouched is not stored as a flag: it is read from the exact, case-sensitive name
    // together with an empty key list.
    QTest::newRow("empty Quick keys") << page("Quick keys") << true;
    QTest::newRow("Quick keys with keys") << page("Quick keys", {product("p1")}) << false;
    QTest::newRow("empty Drinks") << page("Drinks") << false;
    QTest::newRow("other case") << page("quick keys") << false;
  }
  void onlyAnEmptyPageNamedQuickKeysIsUntouched() {
    // The fetched variable hides the page() helper inside this function.
    QFETCH(QuickKeyPage, page);
    QFETCH(bool, untouched);
    QCOMPARE(isUntouchedQuickKeysPage(page), untouched);
    // A touched page that is empty stays empty; only the untouched one gets defaults.
    const Keys shown = resolveQuickKeys(page, {}, {top("grocery", "Grocery")}, false, false);
    QCOMPARE(shown, untouched ? Keys{department("grocery")} : page.keys);
  }

  void defaultKeysFollowSortThenNameAndTakeTheFirstLiveCategory() {
    const Departments departments{
        top("drinks", "Drinks", 2),
        under("drinks", "water", "Water", 5),
        under("drinks", "beer", "Beer", 1),
        under("drinks", "old", "Ales", 0, false),  // switched off: never a key
        top("zeta", "Zeta", 1),
        top("alpha", "alpha", 1),  // lower case sorts after upper case
        top("Gone", "Gone", 0, false),
        top("bakery", "Bakery", 1),
    };
    // Bakery, Zeta and alpha share sort 1 and come in name order. Drinks follows with sort 2 and
    // is replaced by its category beer, whose sort 1 beats water's 5. Gone has the lowest sort of
    // all but is switched off, so it gets no key.
    QCOMPARE(defaultQuickKeys(departments, false),
             (Keys{department("bakery"), department("zeta"), department("alpha"), category("beer")}));
  }

  // Of the eleven, d09 and d10 have the highest sort, 3, and are the two cut off.
  void defaultKeysStopAtNine() { QCOMPARE(defaultQuickKeys(elevenDepartments(), false), departmentKeys(9)); }

  void starterKeysPreferCategoriesAndFollowTheStarterOrder() {
    const Departments departments{
        top("drinks", "Drinks", 0),     under("drinks", "beer-cat", "beer", 3), top("beer", "Beer", 1),
        top("grocery", " GROCERY ", 2), top("tobacco", "Tobacco", 4),           top("toys", "Toys", 0),
        top("wine", "Wine", 5, false),
    };
    // The order is that of the starter list and not of the sort values, which run 4, 3, 2 here.
    // "beer" exists both as a category and as a top-level department, and the category wins. "
    // GROCERY " matches in spite of its spaces and capitals. Toys has sort 0 but is left out once
    // starter departments are found.
    QCOMPARE(defaultQuickKeys(departments, true),
             (Keys{department("tobacco"), category("beer-cat"), department("grocery")}));
  }

  void starterKeysWithoutAnyStarterDepartmentFallBackToTopLevel() {
    const Departments departments{top("toys", "Toys", 1), top("cards", "Cards", 0)};
    // With no starter name to match, the usual top-level rule applies, so sort 0 puts cards before
    // toys and the page is not left empty.
    QCOMPARE(defaultQuickKeys(departments, true), (Keys{department("cards"), department("toys")}));
  }

  void defaultKeysLeaveOutTheCashbackDepartments() {
    const Departments departments = withCashbackDepartments({top("grocery", "Grocery", 0)});
    QCOMPARE(defaultQuickKeys(departments, false), Keys{department("grocery")});
    // Even a starter name does not bring a cashback department back.
    const Departments named = withCashbackDepartments({under("charge", "tobacco", "Tobacco", 53)});
    // Tobacco sits under the charge department, so it is dropped before starter names are matched.
    // The fallback to top-level departments then finds only the two cashback ones, which are left
    // out too, and nothing remains.
    QCOMPARE(defaultQuickKeys(named, true), Keys{});
  }

  void savedKeysOfTheChargeDepartmentsAreBlanked() {
    const Keys saved{product("p1"), department("charge"), product("p2"), category("fee"), product("charge")};
    // Hidden keys become blanks so that p2 stays in the third place. The ids count only for
    // department and category keys: the product with the id "charge" is kept.
    QCOMPARE(withoutHiddenKeys(saved, {"charge", "fee"}),
             (Keys{product("p1"), QuickKey::blank(), product("p2"), QuickKey::blank(), product("charge")}));
    // Blanking comes before trimming: here all places after p1 end up blank, whether saved so or
    // just blanked, and are then cut off together.
    QCOMPARE(
        withoutHiddenKeys({product("p1"), category("fee"), QuickKey::blank(), department("charge")}, {"charge", "fee"}),
        Keys{product("p1")});
  }

  void cashbackKeysMergeIntoTheFirst() {
    const QuickKey styled = looked(department("cashback"), "Cash out", KeyTint::green, "#00AA00");
    const Keys saved{product("p1"), styled, product("p2"), category("cashback-2"), QuickKey::cashback()};
    // The merged key has the cashback kind but keeps the label, tint and colour of the first key
    // it replaces.
    QuickKey expected = looked(QuickKey::cashback(), "Cash out", KeyTint::green, "#00AA00");
    // The first cashback key is converted in its place. Later ones are removed and not blanked, so
    // five saved keys become three.
    QCOMPARE(withCashbackKeys(saved, {"cashback", "cashback-2"}), (Keys{product("p1"), expected, product("p2")}));
    // A product that happens to share the id is no cashback key.
    const Keys unrelated{product("cashback"), department("grocery"), QuickKey::blank(), product("p1")};
    QCOMPARE(withCashbackKeys(unrelated, {"cashback"}), unrelated);
  }

  void savedPageIsResolvedAgainstTheShopsDepartments() {
    const Departments departments = withCashbackDepartments({top("grocery", "Grocery")});
    const QuickKeyPage saved =
        page("Counter", {department("charge"), looked(department("cashback"), "Cashback", KeyTint::amber, "#123456"),
                         category("fee"), department("grocery"), department("cashback")});
    const Keys shown = resolveQuickKeys(saved, {saved}, departments, true, false);
    // Both steps act on one page: charge and fee turn into blanks, the first cashback department
    // becomes the cashback key with its look, and the last one is dropped as a duplicate. Cashback
    // is on offer here, but a saved page gets no further key.
    QCOMPARE(shown, (Keys{QuickKey::blank(), looked(QuickKey::cashback(), "Cashback", KeyTint::amber, "#123456"),
                          QuickKey::blank(), department("grocery")}));
  }

  void theFirstUntouchedPageGetsTheCashbackKey_data() {
    const QuickKeyPage untouched = page("Quick keys");
    const QuickKeyPage drinks = page("Drinks", {product("p1")});
    const QuickKeyPage withCashback = page("Till", {QuickKey::cashback()});
    const Keys nine = departmentKeys(9);
    // Top-level defaults fill nine places, so the cashback key takes the ninth and d08 gives way.
    // With starter keys on it is added after the nine instead, which makes ten.
    const Keys eightAndCashback = departmentKeys(8) << QuickKey::cashback();

    QTest::addColumn<QList<QuickKeyPage>>("pages");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("starterKeys");
    QTest::addColumn<Keys>("shown");
    QTest::newRow("first page, offered") << QList<QuickKeyPage>{untouched, drinks} << true << false << eightAndCashback;
    QTest::newRow("not offered") << QList<QuickKeyPage>{untouched} << false << false << nine;
    // The key goes only to a page that is first in the list, so an empty list gives none, and
    // neither does a list that starts with Drinks.
    QTest::newRow("offered without pages") << QList<QuickKeyPage>{} << true << false << nine;
    QTest::newRow("second page") << QList<QuickKeyPage>{drinks, untouched} << true << false << nine;
    // One cashback key anywhere in the template is enough; the first page then keeps all nine
    // defaults.
    QTest::newRow("another page has one") << QList<QuickKeyPage>{untouched, withCashback} << true << false << nine;
    // No starter department here, so the nine top-level keys stay whole.
    QTest::newRow("starter keys on") << QList<QuickKeyPage>{untouched} << true << true
                                     << (departmentKeys(9) << QuickKey::cashback());
  }
  void theFirstUntouchedPageGetsTheCashbackKey() {
    QFETCH(QList<QuickKeyPage>, pages);
    QFETCH(bool, offered);
    QFETCH(bool, starterKeys);
    QFETCH(Keys, shown);
    // The page is built anew here and is not the object held in the list, so finding it there has
    // to rest on its contents.
    QCOMPARE(resolveQuickKeys(page("Quick keys"), pages, elevenDepartments(), offered, starterKeys), shown);
  }

  void aSavedFirstPageGetsNoExtraCashbackKey() {
    const QuickKeyPage saved = page("Quick keys", {product("p1")});
    // This page has the right name and comes first with cashback on offer, but its one key makes
    // it touched, and a touched page is left as saved.
    QCOMPARE(resolveQuickKeys(saved, {saved}, elevenDepartments(), true, false), Keys{product("p1")});
  }
};

QTEST_GUILESS_MAIN(TestQuickKeyResolution)
#include "tst_quick_key_resolution.moc"
