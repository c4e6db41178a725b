// The PLU box of the forms that add a product: the first proposal fills only
// an empty box, typed text keeps a valid PLU with whether another product
// holds it, the warning follows the may-move rule (never for a kit), what is
// saved is exactly what the box shows, a taken PLU is moved only when staff
// may move it and else stops the save, and the check made just before an add
// on the till catches a PLU taken since the box was filled.
#include <QObject>
#include <QTest>

#include <qcoro/qcorosignal.h>

#include <memory>
#include <stdexcept>

#include "features/product_check/presentation/new_plu_box.h"
#include "support/task_wait.h"

namespace {

PluHolder holder(const QString& name, const QString& plu, bool kit = false) {
  return {QStringLiteral("id-") + plu, name, plu, kit};
}

const QList<PluHolder> kShop{holder(QStringLiteral("Apples"), QStringLiteral("1000")),
                             holder(QStringLiteral("Pears"), QStringLiteral("1001")),
                             holder(QStringLiteral("Party pack"), QStringLiteral("1002"), true)};

// Answers pluHolders from `holders`, or fails, or waits for `release()`;
// nothing else of the catalogue is used here.
class HolderCatalogue final : public QObject, public CatalogueRepository {
  Q_OBJECT

 public:
  QList<PluHolder> holders = kShop;
  bool fails = false;
  bool waits = false;
  int reads = 0;

  void release() { emit released(); }

  QCoro::Task<QList<PluHolder>> pluHolders() override {
    ++reads;
    if (waits) co_await qCoro(this, &HolderCatalogue::released);
    if (fails) throw std::runtime_error("database is locked");
    // A copy: the task would otherwise move the member out.
    QList<PluHolder> answer = holders;
    co_return answer;
  }

  QCoro::Task<std::optional<Product>> findByCode(QString) override { throw unused(); }
  QCoro::Task<std::optional<QString>> notForSaleName(QString) override { throw unused(); }
  QCoro::Task<std::optional<ScaleScan>> findScaleLabel(QString) override { throw unused(); }
  QCoro::Task<std::optional<ReducedScan>> findReduction(QString) override { throw unused(); }
  QCoro::Task<std::int64_t> reductionLeftMilli(QString) override { throw unused(); }
  QCoro::Task<std::int64_t> packSize(QString) override { throw unused(); }
  QCoro::Task<std::optional<Product>> productById(QString) override { throw unused(); }
  QCoro::Task<std::optional<Product>> departmentItem(QString) override { throw unused(); }
  QCoro::Task<QList<Product>> searchProducts(ProductQuery, int, int) override { throw unused(); }
  std::unique_ptr<CatalogueWatch> watchDepartments(CatalogueListener<QList<Department>>,
                                                   CatalogueErrorListener) override {
    throw unused();
  }
  std::unique_ptr<CatalogueWatch> watchTaxRates(CatalogueListener<QList<TaxRate>>, CatalogueErrorListener) override {
    throw unused();
  }
  QCoro::Task<std::optional<QString>> taxRateIdByCode(QString) override { throw unused(); }
  std::unique_ptr<CatalogueWatch> watchProductChanges(std::function<void()>, CatalogueErrorListener) override {
    throw unused();
  }
  std::unique_ptr<CatalogueWatch> watchPromotions(CatalogueListener<QList<Promotion>>,
                                                  CatalogueErrorListener) override {
    throw unused();
  }
  QCoro::Task<std::optional<EditableProduct>> productForEdit(QString) override { throw unused(); }
  QCoro::Task<void> editProduct(ProductEdit, QString, std::optional<QString>) override { throw unused(); }
  QCoro::Task<void> saveProduct(ProductDraft, QString) override { throw unused(); }
  QCoro::Task<void> rememberDayPrice(QString, std::int64_t, QString) override { throw unused(); }
  QCoro::Task<void> logQuickAdd(QString, QString, std::optional<QString>, std::int64_t) override { throw unused(); }

 signals:
  void released();

 private:
  static std::logic_error unused() { return std::logic_error("not used by the PLU box"); }
};

using Warning = std::optional<QString>;
using Plu = std::optional<QString>;

}  // namespace

Q_DECLARE_METATYPE(Warning)
Q_DECLARE_METATYPE(PluChoice)
Q_DECLARE_METATYPE(PluSave)

class TestNewPluBox : public QObject {
  Q_OBJECT

 private slots:
  void clashRules_data() {
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<Plu>("typed");  // none: the box is left as the load filled it
    QTest::addColumn<bool>("mayMove");
    QTest::addColumn<PluChoice>("draft");
    QTest::addColumn<Warning>("warning");
    QTest::addColumn<PluSave>("saved");

    const auto plu = [](const char* text) { return Plu(QString::fromLatin1(text)); };
    const auto choice = [](const char* text, bool clash) { return PluChoice{QString::fromLatin1(text), clash}; };
    const auto save = [](const char* text, bool move = false, std::optional<QString> refusal = std::nullopt) {
      return PluSave{QString::fromLatin1(text), move, std::move(refusal)};
    };
    const Warning none;
    const Warning pearsOther(QStringLiteral("Used by Pears. Use another PLU."));
    const Warning pearsMoved(QStringLiteral("Used by Pears. Saving will give it a new PLU."));
    const Warning kitOther(QStringLiteral("Used by Party pack. Use another PLU."));

    QTest::newRow("proposal untouched is what is saved")
        << true << Plu() << false << PluChoice{} << none << save("001003");
    QTest::newRow("free PLU typed") << true << plu("2000") << false << choice("2000", false) << none << save("2000");
    QTest::newRow("taken by a product") << true << plu("1001") << false << choice("1001", true) << pearsOther
                                        << save("1001", false, pearsOther);
    QTest::newRow("taken, another spelling")
        << true << plu("001001") << false << choice("001001", true) << pearsOther << save("001001", false, pearsOther);
    QTest::newRow("taken, may move") << true << plu("1001") << true << choice("1001", true) << pearsMoved
                                     << save("1001", true);
    QTest::newRow("taken by a kit, may move")
        << true << plu("1002") << true << choice("1002", true) << kitOther << save("1002", false, kitOther);
    QTest::newRow("letters") << true << plu("10a") << true << PluChoice{} << none << PluSave{};
    QTest::newRow("seven digits") << true << plu("1234567") << false << PluChoice{} << none << PluSave{};
    QTest::newRow("cleared box") << true << plu("") << false << PluChoice{} << none << PluSave{};
    QTest::newRow("no proposal yet, nothing typed") << false << Plu() << false << PluChoice{} << none << PluSave{};
    QTest::newRow("typed before the holders are read")
        << false << plu("1001") << false << choice("1001", false) << none << save("1001");
  }

  void clashRules() {
    QFETCH(bool, loaded);
    QFETCH(Plu, typed);
    QFETCH(bool, mayMove);
    QFETCH(PluChoice, draft);
    QFETCH(Warning, warning);
    QFETCH(PluSave, saved);

    HolderCatalogue catalogue;
    NewPluBox box;
    if (loaded) awaitTask(box.load(catalogue));
    PluChoice kept;
    if (typed) box.typed(kept, *typed);

    QCOMPARE(kept, draft);
    QCOMPARE(box.warning(kept, mayMove), warning);
    QCOMPARE(box.toSave(kept, mayMove), saved);
  }

  void onlyTheFirstProposalFillsAnEmptyBox() {
    HolderCatalogue catalogue;
    NewPluBox box;
    awaitTask(box.load(catalogue));
    QCOMPARE(box.text(), QStringLiteral("001003"));
    QCOMPARE(box.proposal(), QStringLiteral("001003"));

    // Someone took 1003 meanwhile: the proposal moves on, the box does not.
    catalogue.holders << holder(QStringLiteral("Bread"), QStringLiteral("1003"));
    awaitTask(box.load(catalogue));
    QCOMPARE(box.proposal(), QStringLiteral("001004"));
    QCOMPARE(box.text(), QStringLiteral("001003"));
    QCOMPARE(box.holders().size(), 4);

    // Staff's text before the first answer stays theirs.
    NewPluBox typedFirst;
    PluChoice draft;
    typedFirst.typed(draft, QStringLiteral("77"));
    awaitTask(typedFirst.load(catalogue));
    QCOMPARE(typedFirst.text(), QStringLiteral("77"));
    QCOMPARE(typedFirst.proposal(), QStringLiteral("001004"));
  }

  void failedReadLeavesTheBoxAlone() {
    HolderCatalogue catalogue;
    catalogue.fails = true;
    NewPluBox box;
    PluChoice draft;
    box.typed(draft, QStringLiteral("1001"));
    awaitTask(box.load(catalogue));

    QVERIFY(box.holders().isEmpty());
    QCOMPARE(box.proposal(), QString());
    QCOMPARE(box.text(), QStringLiteral("1001"));
    QCOMPARE(box.warning(draft, false), Warning());
  }

  void lateAnswerAfterTheFormEndedChangesNothing() {
    HolderCatalogue catalogue;
    catalogue.waits = true;
    NewPluBox box;
    QCoro::Task<> loading = box.load(catalogue);
    box.dispose();
    catalogue.release();
    awaitTask(loading);

    QVERIFY(box.holders().isEmpty());
    QCOMPARE(box.text(), QString());

    // A form that went away altogether is not touched either.
    auto gone = std::make_unique<NewPluBox>();
    QCoro::Task<> late = gone->load(catalogue);
    QCoro::Task<PluSave> checking = gone->recheck(catalogue, PluChoice{QStringLiteral("1001"), false});
    gone.reset();
    catalogue.release();
    awaitTask(late);
    QCOMPARE(awaitTask(checking).refusal, Warning(QStringLiteral("Used by Pears. Use another PLU.")));
  }

  void recheckCatchesAPluTakenSinceTheBoxWasFilled() {
    HolderCatalogue catalogue;
    NewPluBox box;
    awaitTask(box.load(catalogue));
    const PluChoice untouched;

    // Still free: the add may go on with the PLU shown.
    const PluSave free = awaitTask(box.recheck(catalogue, untouched));
    QCOMPARE(free, (PluSave{QStringLiteral("001003"), false, std::nullopt}));

    // Another till's product arrived with 1003: an add on the till would
    // leave two products on one PLU, so it is refused, however the PLU was
    // chosen and whoever may move PLUs.
    catalogue.holders << holder(QStringLiteral("Bread"), QStringLiteral("1003"));
    const PluSave taken = awaitTask(box.recheck(catalogue, untouched));
    QCOMPARE(taken, (PluSave{QStringLiteral("001003"), false, QStringLiteral("Used by Bread. Use another PLU.")}));
    QCOMPARE(box.warning(untouched, true), Warning(QStringLiteral("Used by Bread. Saving will give it a new PLU.")));
    QCOMPARE(box.text(), QStringLiteral("001003"));

    catalogue.fails = true;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(box.recheck(catalogue, untouched)));
  }
};

QTEST_GUILESS_MAIN(TestNewPluBox)
#include "tst_new_plu_box.moc"
