// The back office controls drawn offscreen in their states and driven by
// their keys: a table paging through 7 rows, one of 6 with no pager, an empty
// one; the tabs, the period picker (the chosen period tapped again), the
// pills, the record card of a blank and an accented name, the edit card with
// its search and VIP boxes, and the empty box. Each state saves a picture.
#include <QFont>
#include <QQuickItem>
#include <QTest>

#include "support/qml_harness.h"

namespace {

// The scene keeps its state on root and hands it to the controls as properties; their handlers
// write back to root, where the tests read the outcome. With start 0 and 7 rows, slice(0, 6) gives
// the table row-1 to row-6; with start 6, slice(6, 12) stops at the end and gives row-7 alone.
// picks is replaced through concat because a push into the same array would not notify its
// bindings. The minute in when is a single appended digit, so rowCount can go up to 10 before the
// times stop looking like times.
const QByteArray kControls = R"(
import QtQuick
import Vantrel
import Vantrel.BackOffice

Rectangle {
    id: root
    width: 1440; height: 900
    color: PosColor.canvas
    property int start: 0
    property int rowCount: 7
    property string period: "today"
    property var picks: []
    property int tab: 0
    property bool vip: false
    property string searched: ""
    property string recordName: "  élodie Martin"
    readonly property var allRows: {
        let rows = []
        for (let i = 0; i < root.rowCount; ++i)
            rows.push({ key: "row-" + (i + 1), name: "Customer number " + (i + 1) + " with a long name that is cut",
                        when: "12:0" + i, total: "£" + (i + 1) + ".50" })
        return rows
    }

    BoPage {
        x: 24; y: 24; width: 880; height: 700
        title: "Customers"
        showClose: true
        actions: [
            BoUnsaved {},
            BoAction { objectName: "page-add"; label: "Add"; icon: "add"; action: () => {} },
            BoAction { objectName: "page-export"; label: "Export"; ghost: true; action: null }
        ]

        Column {
            anchors.fill: parent
            spacing: 12
            Row {
                spacing: 16
                BoTabs {
                    width: 420; height: 44
                    labels: ["Customers", "Loyalty members", "Staff buyers"]
                    selected: root.tab
                    onTap: index => root.tab = index
                }
                BoPeriodPicker {
                    period: root.period
                    onPick: name => { root.picks = root.picks.concat([name]); root.period = name }
                }
            }
            BoTable {
                objectName: "table"
                width: parent.width; height: parent.height - 56
                columns: [{ title: "Name", cell: "name", flex: 1.4 },
                          { title: "Time", cell: "when", width: 80 },
                          { title: "Total", cell: "total", flex: 1, alignRight: true }]
                rows: root.allRows.slice(root.start, root.start + 6)
                emptyText: "No customers yet today"
                hasFooter: true
                footerStart: root.start
                footerTotal: root.rowCount
                onPage: s => root.start = s
            }
        }
    }

    Column {
        x: 930; y: 24; width: 486
        spacing: 12
        Row {
            spacing: 8
            BoPill { text: "Plain"; kind: "plain" }
            BoPill { text: "Green"; kind: "green" }
            BoPill { text: "Amber"; kind: "amber" }
            BoPill { text: "Blue"; kind: "blue" }
            BoPill { text: "Purple"; kind: "purple" }
        }
        BoRecordCard {
            width: parent.width; height: 400
            title: root.recordName
            pillText: "VIP"; pillKind: "green"
            rows: [{ label: "Phone", value: "07700 900123" }, { label: "Email", value: "elodie@example.com" },
                   { label: "Points", value: "1,250" }]
        }
        BoEditCard {
            width: parent.width; height: 180
            BoSearchBox { objectName: "search"; hint: "Search customers"; changeAction: text => root.searched = text }
            BoTickBox { value: root.vip; changeAction: v => root.vip = v }
        }
        BoEmpty { width: parent.width; height: 120; text: "No slips in the last 7 days" }
    }

    BoPager {
        objectName: "bare-pager"
        x: 24; y: 760; width: 600
        start: 0; shown: 0; total: 0
        onPage: s => root.start = s
    }
}
)";

// A null item reads as "<missing>", so a comparison fails with a readable text instead of crashing
// on the pointer. An item without a text property reads as an empty string.
QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QStringLiteral("<missing>"); }

// Searches depth first below parent, never testing parent itself. A hidden match is passed over,
// and as isVisible also counts hidden ancestors, anything under a hidden item is passed over too.
// A null parent gives null, so a failed harness.find can be handed straight in.
QQuickItem* inside(QQuickItem* parent, const QString& name) {
  if (!parent) return nullptr;
  for (QQuickItem* child : parent->childItems()) {
    if (child->objectName() == name && child->isVisible()) return child;
    if (QQuickItem* found = inside(child, name)) return found;
  }
  return nullptr;
}

// Gives false for a null button as well as for one whose acts property is false or absent.
bool acts(QQuickItem* button) { return button && button->property("acts").toBool(); }

}  // namespace

// Each test loads its own harness, so what one sets on root does not reach the next. Lookups go
// through inside when a name occurs twice: the table's footer and bare-pager both hold a
// page-showing, and a search of the whole scene could return either.
class TestBoControlsUi : public QObject {
  Q_OBJECT

 private slots:
  // One scene is taken through four states, and each step starts from what the one before left on
  // root, so the order matters.
  void aTableOfSevenRowsPagesThroughThemAndOfSixShowsNoPager() {
    QmlHarness harness;
    QVERIFY2(harness.load(kControls), qPrintable(harness.errors()));
    harness.settle();
    QQuickItem* table = harness.find(QStringLiteral("table"));
    // Seven rows at 6 to a page make two pages, the second holding a single row.
    QCOMPARE(textOf(inside(table, QStringLiteral("page-showing"))), QStringLiteral("Showing 1–6 of 7"));
    QCOMPARE(textOf(inside(table, QStringLiteral("page-position"))), QStringLiteral("1 / 2"));
    QVERIFY(!acts(inside(table, QStringLiteral("page-previous"))));
    QVERIFY(acts(inside(table, QStringLiteral("page-next"))));
    QVERIFY(inside(table, QStringLiteral("row-6")));
    QVERIFY(!inside(table, QStringLiteral("row-7")));
    harness.saveScreen(QStringLiteral("bo-controls-first-page"));

    // The click travels through the pager's page signal to onPage, which sets root.start; that one
    // change moves both the sliced rows and footerStart, so the row and both footer texts follow
    // together.
    harness.click(inside(table, QStringLiteral("page-next")));
    harness.settle();
    QCOMPARE(harness.root()->property("start").toInt(), 6);
    QCOMPARE(textOf(inside(table, QStringLiteral("page-showing"))), QStringLiteral("Showing 7–7 of 7"));
    QCOMPARE(textOf(inside(table, QStringLiteral("page-position"))), QStringLiteral("2 / 2"));
    QVERIFY(acts(inside(table, QStringLiteral("page-previous"))));
    QVERIFY(!acts(inside(table, QStringLiteral("page-next"))));
    QVERIFY(inside(table, QStringLiteral("row-7")));
    harness.saveScreen(QStringLiteral("bo-controls-second-page"));
    harness.click(inside(table, QStringLiteral("page-previous")));
    harness.settle();
    QCOMPARE(harness.root()->property("start").toInt(), 0);

    // start has to be back at 0 here: with 6 rows left, slice(6, 12) would be empty. Setting
    // rowCount rebuilds allRows and feeds footerTotal, so the footer still counts the rows while
    // its arrows go.
    harness.root()->setProperty("rowCount", 6);
    harness.settle();
    QCOMPARE(textOf(inside(table, QStringLiteral("page-showing"))), QStringLiteral("Showing 1–6 of 6"));
    QVERIFY(!inside(table, QStringLiteral("page-next")));

    // With no rows the table shows its emptyText in place of them.
    harness.root()->setProperty("rowCount", 0);
    harness.settle();
    QCOMPARE(textOf(inside(table, QStringLiteral("back-office-table-empty"))), QStringLiteral("No customers yet today"));
    harness.saveScreen(QStringLiteral("bo-controls-empty-table"));
  }

  // A table of 6 rows or fewer drops its pager, so the empty face is checked on the pager that
  // stands alone in the scene. No rows still count as one page, "1 / 1" and not "1 / 0".
  void aPagerOfNothingSaysSoWithBothArrowsOff() {
    QmlHarness harness;
    QVERIFY2(harness.load(kControls), qPrintable(harness.errors()));
    harness.settle();
    QQuickItem* pager = harness.find(QStringLiteral("bare-pager"));
    QCOMPARE(textOf(inside(pager, QStringLiteral("page-showing"))), QStringLiteral("Nothing to show"));
    QCOMPARE(textOf(inside(pager, QStringLiteral("page-position"))), QStringLiteral("1 / 1"));
    QVERIFY(!acts(inside(pager, QStringLiteral("page-previous"))));
    QVERIFY(!acts(inside(pager, QStringLiteral("page-next"))));
  }

  // Each control writes a different root property, so the taps can be made in a row and read after
  // a single settle.
  void tabsPeriodsAndTheTickBoxAnswerTaps() {
    QmlHarness harness;
    QVERIFY2(harness.load(kControls), qPrintable(harness.errors()));
    harness.settle();
    // A tab is found by its label and a period by its name, last7, not by the words it shows.
    harness.click(QStringLiteral("back-office-tab-Staff buyers"));
    harness.click(QStringLiteral("back-office-period-last7"));
    // The chosen period tapped again still reports it.
    harness.click(QStringLiteral("back-office-period-last7"));
    harness.click(QStringLiteral("customer-vip"));
    harness.settle();
    QCOMPARE(harness.root()->property("tab").toInt(), 2);
    // The period property would read last7 after one tap or two; only the growing picks list shows
    // that the second tap was reported.
    QCOMPARE(harness.root()->property("picks").toStringList(), (QStringList{"last7", "last7"}));
    QCOMPARE(harness.root()->property("vip").toBool(), true);
    // The click comes first to give the box the keyboard focus; without it the typed letters have
    // no field to land in.
    harness.click(QStringLiteral("search"));
    harness.type(QStringLiteral("ann"));
    harness.settle();
    QCOMPARE(harness.root()->property("searched").toString(), QStringLiteral("ann"));
    QVERIFY(harness.find(QStringLiteral("unsaved-changes")));
    // The two actions differ in what the scene gives them: page-add has a function to run,
    // page-export has null and so does not act.
    QVERIFY(acts(harness.find(QStringLiteral("page-add"))));
    QVERIFY(!acts(harness.find(QStringLiteral("page-export"))));
    harness.saveScreen(QStringLiteral("bo-controls-chosen"));
  }

  void theRecordCardShowsTheInitialOrAQuestionMark() {
    QmlHarness harness;
    QVERIFY2(harness.load(kControls), qPrintable(harness.errors()));
    harness.settle();
    // The name in the scene is "  élodie Martin": the leading spaces are skipped and é is raised
    // to É.
    QCOMPARE(textOf(harness.find(QStringLiteral("record-initial"))), QStringLiteral("É"));
    QCOMPARE(textOf(harness.find(QStringLiteral("record-Phone"))), QStringLiteral("07700 900123"));
    // A name of spaces only is not empty, but has no letter to show, so it must end at the
    // question mark as well.
    harness.root()->setProperty("recordName", QStringLiteral("   "));
    harness.settle();
    QCOMPARE(textOf(harness.find(QStringLiteral("record-initial"))), QStringLiteral("?"));
    harness.saveScreen(QStringLiteral("bo-controls-blank-record"));
  }

  // The same page is drawn twice, once inside an OrvikScope set to classic and once outside it, to
  // show that the style reaches the controls in the scope and stops at its edge. The scene itself
  // works out both expected families, so no font name is written into the test.
  void aClassicLookWritesTheTitleTabsAndPeriodsInItsOwnFace() {
    QmlHarness harness;
    QVERIFY2(harness.load(R"(
import QtQuick
import Vantrel
import Vantrel.BackOffice

Item {
    width: 1000; height: 500
    readonly property string classicFace: Orvik.uiFont(Orvik.classic, 28, 700).family
    readonly property string plainFace: PosText.h2.family
    OrvikScope {
        width: 1000; height: 250
        style: Orvik.classic
        BoPage {
            anchors.fill: parent
            title: "Customers"
            BoTabs { objectName: "classic-tabs"; width: 400; height: 44; labels: ["Today"] }
            BoPeriodPicker { objectName: "classic-periods"; y: 60 }
        }
    }
    BoPage {
        y: 250; width: 1000; height: 250
        objectName: "plain-page"
        title: "Customers"
    }
}
)"),
             qPrintable(harness.errors()));
    const QString classic = harness.root()->property("classicFace").toString();
    // An empty family here could match an empty one read from an item, and the comparisons below
    // would then prove nothing.
    QVERIFY(!classic.isEmpty());
    // Both pages give their title the same name; the list is read in scene order, the classic page
    // first.
    const QList<QQuickItem*> titles = harness.findAll(QStringLiteral("back-office-title"));
    QCOMPARE(titles.size(), 2);
    const auto family = [](QQuickItem* item) { return item->property("font").value<QFont>().family(); };
    QCOMPARE(family(titles.at(0)), classic);
    QCOMPARE(family(titles.at(1)), harness.root()->property("plainFace").toString());
    // The tab's and the segment's words are the first child of each.
    QCOMPARE(family(harness.find(QStringLiteral("back-office-tab-Today"))->childItems().at(0)), classic);
    QCOMPARE(family(harness.find(QStringLiteral("back-office-period-today"))->childItems().at(0)), classic);
  }
};

// Qt Quick items need a GUI application object, which the guiless main would not create.
QTEST_MAIN(TestBoControlsUi)
#include "tst_bo_controls_ui.moc"
