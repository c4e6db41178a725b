// The sale screen's controller, the one object its QML binds to: it puts the
// screen's parts together (the product box and its keys, the search dropdown,
// the scan pipeline, adding products, the department and product keys, the
// sale panel and the ID checks) and answers for what they share: whether the
// screen is on show, its toasts and the keyboard focus. It changes the sale
// only through the basket notifier; the dialogs other parts of the screen own
// are asked for through signals and the services in SaleScreenInputs.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/local/scan_stats.h"
#include "features/sale/data/catalogue_repository.h"
#include "features/sale/session/basket_notifier.h"
#include "features/sale/session/sale_ended.h"
#include "features/sale/session/session_values.h"
#include "features/sale_screen/domain/scan/scan_queue.h"
#include "features/sale_screen/presentation/screen/age_check_prompt.h"
#include "features/sale_screen/presentation/screen/department_keys.h"
#include "features/sale_screen/presentation/screen/product_adder.h"
#include "features/sale_screen/presentation/screen/product_box_keys.h"
#include "features/sale_screen/presentation/screen/product_box_text.h"
#include "features/sale_screen/presentation/screen/product_keys.h"
#include "features/sale_screen/presentation/screen/product_search.h"
#include "features/sale_screen/presentation/screen/sale_id_checks.h"
#include "features/sale_screen/presentation/screen/sale_lines_model.h"
#include "features/sale_screen/presentation/screen/sale_panel_state.h"
#include "features/sale_screen/presentation/screen/sale_screen_services.h"
#include "features/sale_screen/presentation/screen/scan_pipeline.h"
#include "features/sale_screen/presentation/screen/screen_feedback.h"
#include "keelson/cash/cash_movement_type.h"
#include "keelson/platform/clock.h"
#include "keelson/platform/value_notifier.h"
#include "keelson/pos_template/pos_template.h"
#include "keelson/pos_template/till_action.h"
#include "keelson/widgets/toasts.h"

// What the screen reads from the session and who it asks. The notifiers may
// be left out where a screen has none (a test's); every service is given.
struct SaleScreenInputs {
  BasketNotifier* basket = nullptr;  // must outlive the controller
  // The last sale while its figures are on show; none where they never are.
  SaleEndedOnShowNotifier* endedOnShow = nullptr;
  std::shared_ptr<CatalogueRepository> catalogue;
  // The paid ins and paid outs keyed on the sale: products wait while one
  // other than a paid out is there, and they go when the person changes.
  CashLines* cashLines = nullptr;
  // Told whenever the signed-in person may have changed (the session then says who).
  ValueNotifier* signedIn = nullptr;
  // Told when a sale ends: the product box is emptied for the next customer.
  SaleEndedNotifier* saleEnded = nullptr;
  // Today's scan counts: a counted scan the shop's own catalogue answered is
  // counted with the catalogue's time (nothing is counted without one).
  std::shared_ptr<ScanStats> scanStats{};
  // The services, each outliving the controller.
  SaleScreenSession& session;
  SaleScreenLayout& layout;
  SaleScreenOpening& opening;
  ScanRecords& records;
  PriceEntryApproval& priceEntry;
  DepartmentSaleApproval& departmentSales;
  WaitingPrices& waitingPrices;
  AddQuestions& questions;
  WeighedGoods& weighed;
  DayPrices& dayPrices;
  ReceiptScans& receipts;
  WastageKeys& wastageKeys;
};

class SaleScreenController : public QObject, public ScreenFeedback {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The shell makes the sale screen's controller")

  Q_PROPERTY(QString searchText READ searchText NOTIFY searchChanged)
  Q_PROPERTY(QString query READ query NOTIFY searchChanged)
  Q_PROPERTY(QString debouncedQuery READ debouncedQuery NOTIFY debouncedQueryChanged)
  Q_PROPERTY(bool hasSearch READ hasSearch NOTIFY layoutChanged)
  Q_PROPERTY(bool showCharge READ showCharge NOTIFY layoutChanged)
  Q_PROPERTY(int chargeHeight READ chargeHeight NOTIFY layoutChanged)

  Q_PROPERTY(SaleLinesModel* lines READ lines CONSTANT)
  Q_PROPERTY(int lineCount READ lineCount NOTIFY basketChanged)
  Q_PROPERTY(QString title READ title NOTIFY basketChanged)
  Q_PROPERTY(QString itemCount READ itemCount NOTIFY basketChanged)
  Q_PROPERTY(QString pendingNote READ pendingNote NOTIFY basketChanged)
  Q_PROPERTY(QString subtotal READ subtotal NOTIFY basketChanged)
  Q_PROPERTY(QString savings READ savings NOTIFY basketChanged)
  Q_PROPERTY(QString discountLabel READ discountLabel NOTIFY basketChanged)
  Q_PROPERTY(QString discount READ discount NOTIFY basketChanged)
  Q_PROPERTY(QString vat READ vat NOTIFY basketChanged)
  Q_PROPERTY(QString total READ total NOTIFY basketChanged)
  Q_PROPERTY(QString charge READ charge NOTIFY basketChanged)
  Q_PROPERTY(bool chargeEnabled READ chargeEnabled NOTIFY basketChanged)
  Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY basketChanged)
  Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY basketChanged)
  Q_PROPERTY(bool wastage READ wastage NOTIFY basketChanged)
  Q_PROPERTY(bool wasteReady READ wasteReady NOTIFY basketChanged)
  Q_PROPERTY(bool offerShown READ offerShown NOTIFY basketChanged)
  Q_PROPERTY(QString offerDeal READ offerDeal NOTIFY basketChanged)
  Q_PROPERTY(QString offerDetail READ offerDetail NOTIFY basketChanged)
  Q_PROPERTY(QString offerStep READ offerStep NOTIFY basketChanged)
  Q_PROPERTY(QString offerDone READ offerDone NOTIFY basketChanged)
  Q_PROPERTY(bool limitShown READ limitShown NOTIFY basketChanged)
  Q_PROPERTY(QString limitName READ limitName NOTIFY basketChanged)
  Q_PROPERTY(int limitMax READ limitMax NOTIFY basketChanged)
  Q_PROPERTY(bool endedShown READ endedShown NOTIFY basketChanged)
  Q_PROPERTY(QString endedTotalLabel READ endedTotalLabel NOTIFY basketChanged)
  Q_PROPERTY(QString endedTotal READ endedTotal NOTIFY basketChanged)
  Q_PROPERTY(QString endedTendered READ endedTendered NOTIFY basketChanged)
  Q_PROPERTY(QString changeLabel READ changeLabel NOTIFY basketChanged)
  Q_PROPERTY(QString change READ change NOTIFY basketChanged)

  Q_PROPERTY(bool dropdownShown READ dropdownShown NOTIFY searchResultsChanged)
  Q_PROPERTY(QVariantList searchResults READ searchResults NOTIFY searchResultsChanged)
  Q_PROPERTY(bool lookingUp READ lookingUp NOTIFY scanChanged)
  Q_PROPERTY(QString scanStep READ scanStep NOTIFY scanChanged)
  Q_PROPERTY(int waitingScans READ waitingScans NOTIFY scanChanged)
  Q_PROPERTY(AgeCheckPrompt* ageCheck READ ageCheck CONSTANT)
  Q_PROPERTY(QString lastToast READ lastToast NOTIFY toastShown)
  Q_PROPERTY(bool shown READ shown NOTIFY layoutChanged)
  // Set by the screen while a dialog or another screen stands over it.
  Q_PROPERTY(bool covered READ covered WRITE setCovered NOTIFY coveredChanged)

 public:
  using AddRequest = ProductAdder::Request;
  static constexpr Millis kClockTick{15000};

  explicit SaleScreenController(SaleScreenInputs inputs, QObject* parent = nullptr);
  ~SaleScreenController() override;

  // --- Product box ---
  [[nodiscard]] QString searchText() const { return _box.text(); }
  [[nodiscard]] QString query() const { return _box.query(); }
  [[nodiscard]] QString debouncedQuery() const { return _box.debouncedQuery(); }
  [[nodiscard]] bool hasSearch() const;
  [[nodiscard]] bool showCharge() const { return !_inputs.layout.hasTender(); }
  [[nodiscard]] int chargeHeight() const { return 72 + _inputs.layout.chargeStep(); }

  // The search dropdown: shown without product grids once the typed text is
  // worth searching; its results as {id, name, price}.
  [[nodiscard]] bool dropdownShown() const { return _search.dropdownShown(); }
  [[nodiscard]] QVariantList searchResults() const { return _search.results(); }

  // --- Sale panel ---
  [[nodiscard]] SaleLinesModel* lines() const { return _panel.lines(); }
  [[nodiscard]] int lineCount() const { return _panel.lines()->count(); }
  [[nodiscard]] QString title() const { return _panel.texts().title; }
  [[nodiscard]] QString itemCount() const { return _panel.texts().itemCount; }
  [[nodiscard]] QString pendingNote() const { return _panel.texts().pendingNote; }
  [[nodiscard]] QString subtotal() const { return _panel.texts().subtotal; }
  [[nodiscard]] QString savings() const { return _panel.texts().savings; }
  [[nodiscard]] QString discountLabel() const { return _panel.texts().discountLabel; }
  [[nodiscard]] QString discount() const { return _panel.texts().discount; }
  [[nodiscard]] QString vat() const { return _panel.texts().vat; }
  [[nodiscard]] QString total() const { return _panel.texts().total; }
  [[nodiscard]] QString charge() const { return _panel.texts().charge; }
  [[nodiscard]] bool chargeEnabled() const { return _panel.texts().chargeEnabled; }
  [[nodiscard]] QString emptyTitle() const { return _panel.texts().emptyTitle; }
  [[nodiscard]] QString emptyMessage() const { return _panel.texts().emptyMessage; }
  [[nodiscard]] bool wastage() const { return _inputs.session.wastage(); }
  [[nodiscard]] bool wasteReady() const { return _panel.texts().wasteReady; }
  [[nodiscard]] bool offerShown() const { return _panel.texts().offerShown; }
  [[nodiscard]] QString offerDeal() const { return _panel.texts().offerDeal; }
  [[nodiscard]] QString offerDetail() const { return _panel.texts().offerDetail; }
  [[nodiscard]] QString offerStep() const { return _panel.texts().offerStep; }
  [[nodiscard]] QString offerDone() const { return _panel.texts().offerDone; }
  [[nodiscard]] bool limitShown() const { return _panel.texts().limitShown; }
  [[nodiscard]] QString limitName() const { return _panel.texts().limitName; }
  [[nodiscard]] int limitMax() const { return _panel.texts().limitMax; }
  [[nodiscard]] bool endedShown() const { return _panel.texts().endedShown; }
  [[nodiscard]] QString endedTotalLabel() const { return _panel.texts().endedTotalLabel; }
  [[nodiscard]] QString endedTotal() const { return _panel.texts().endedTotal; }
  [[nodiscard]] QString endedTendered() const { return _panel.texts().endedTendered; }
  [[nodiscard]] QString changeLabel() const { return _panel.texts().changeLabel; }
  [[nodiscard]] QString change() const { return _panel.texts().change; }

  // --- Scan pipeline ---
  [[nodiscard]] bool lookingUp() const { return _pipeline.lookingUp(); }
  [[nodiscard]] QString scanStep() const { return _pipeline.scanStep(); }
  [[nodiscard]] int waitingScans() const { return _pipeline.waitingScans(); }
  [[nodiscard]] AgeCheckPrompt* ageCheck() const { return _ageCheck; }
  [[nodiscard]] QString lastToast() const { return _lastToast; }
  [[nodiscard]] bool shown() const override { return _shown; }
  [[nodiscard]] bool covered() const override { return _covered; }
  void setCovered(bool covered);

  // --- Shared operations the rest of the screen calls ---

  void toast(const QString& message, ToastKind kind = ToastKind::info, bool always = false) override;
  // Names the scan step in progress ("idle" when none).
  void step(const QString& name) { _pipeline.step(name); }
  // --- Queries the rest of the screen asks ---

  // Whether an action stays usable in wastage mode: only voiding a line and the profile.
  [[nodiscard]] static bool inWastage(const QString& actionId);
  // Whether a cash movement may be keyed beside the open sale: only a paid
  // out, on a sale with lines, beside other paid outs only, outside wastage,
  // with no payment under way.
  [[nodiscard]] bool paidOutBeside(CashMovementType type) const;
  // The till actions the layout already offers as quick keys (its first
  // quick-key page's action keys); none without a quick-keys item.
  [[nodiscard]] static QList<TillAction> quickKeyActionsOnScreen(const PosTemplate& layout) {
    return ProductKeys::quickKeyActionsOnScreen(layout);
  }
  // Whether the action is refund while this till has refunds switched off.
  [[nodiscard]] bool refundShownOff(TillAction action) const;
  // A payment window is open or a paid sale is being finished.
  [[nodiscard]] bool paying() const { return _paying; }
  void setPaying(bool paying);

  // Words for what holds the keyboard focus, for reports of stuck scans:
  // "nothing", "product box", "customer box", else the focused control's type.
  [[nodiscard]] QString focusDescription() const { return ::focusDescription(); }
  // Every code handed on ends here, whatever its source. Never throws for
  // the caller's sake: errors of a look-up are reported.
  QCoro::Task<> onSubmitted(QString text, ScanVia via = ScanVia::searchBox, bool queued = false) {
    return _pipeline.onSubmitted(std::move(text), via, queued);
  }
  // Applies the refusals, limits and ID check, then asks the basket to add
  // the line; true when it was added.
  QCoro::Task<bool> addProduct(Product product, AddRequest request) {
    return _adder.addProduct(std::move(product), std::move(request));
  }
  // Refuses selling while cashback stands alone on the sale, after saying why.
  bool refuseForCashbackSale() { return _adder.refuseForCashbackSale(); }
  // Refuses selling while a paid in is being keyed on the sale, after saying why.
  bool refuseForCashLine() { return _adder.refuseForCashLine(); }
  // Runs a product check (`showCheck`, which may edit products on the sale)
  // and then checks ages again for products whose age rules were raised;
  // a refusal takes every line of that product off the sale.
  QCoro::Task<> productCheckOnSale(std::function<QCoro::Task<>()> showCheck) {
    return _adder.productCheckOnSale(std::move(showCheck));
  }
  // A department key: sells the department's own open-price product, at
  // `price` when one was keyed (then `needPrice` asks for one first).
  QCoro::Task<> sellDepartment(QString departmentId, bool needPrice = false,
                               std::optional<std::int64_t> price = std::nullopt) {
    return _departments.sellDepartment(std::move(departmentId), needPrice, price);
  }
  // A quick product key of the older looks: an open-price product sells at the
  // price keyed in the product box first; a priced one refuses a keyed price.
  QCoro::Task<> sellQuickProduct(Product product) { return _productKeys.sellQuickProduct(std::move(product)); }
  // Sells a voided line again: as many as staff ask, at a price asked anew
  // when the voided line was still waiting for one.
  QCoro::Task<> sellAgain(QString lineId) { return _adder.sellAgain(std::move(lineId)); }

  // --- From the screen ---

  // Opens the screen: brings back the open sale, then a waiting card payment.
  Q_INVOKABLE void start();
  // The screen went away: nothing that was waiting runs.
  Q_INVOKABLE void stop();
  // Asks for the keyboard focus to go back to the product box after this frame.
  Q_INVOKABLE void refocus() override;
  // A key pressed in the product box; true when it is taken (a scanner's burst).
  Q_INVOKABLE bool keyDown(const QString& text, bool enter) { return _keys.keyDown(text, enter); }
  // A key pressed where no product box takes it: with no box on the layout,
  // or while the age check covers the screen. Characters are collected and
  // Enter hands them on as a scan, so codes scanned meanwhile wait their turn.
  Q_INVOKABLE bool wedgeKeyDown(const QString& text, bool enter) { return _keys.wedgeKeyDown(text, enter); }
  // A printable key that reached the screen while no text field had the
  // focus: six in a quick run are reported once, as a scan gone nowhere.
  Q_INVOKABLE void keyWentNowhere(const QString& text) { _keys.keyWentNowhere(text); }
  // Up or Down: the line selection moves (-1 or +1), wherever the focus is;
  // false when the key is left alone (while paying or the screen is covered).
  Q_INVOKABLE bool arrowKey(int step);
  // The product box's text as edited by staff (typing, deleting, pasting).
  Q_INVOKABLE void textEdited(const QString& text) { _keys.textEdited(text); }
  // The product box's own Enter.
  Q_INVOKABLE void submitSearch() { _keys.submitSearch(); }
  // The clear button of the product box.
  Q_INVOKABLE void clearSearch() { _keys.clearSearch(); }
  // One key of the number pad ("0" to "9", "00", ".", "back", "clear", "enter", "times").
  Q_INVOKABLE void keypadKey(const QString& key) { _keys.keypadKey(key); }
  // A code handed on from elsewhere on the screen, with its source's words.
  Q_INVOKABLE void submit(const QString& text, const QString& via);
  // A product tapped in the search results: sold, and the box emptied.
  Q_INVOKABLE void sellResult(const QString& productId) { _search.sellResult(productId); }
  // A product key or tile of the layout: the product as the catalogue has it now.
  Q_INVOKABLE void sellProduct(const QString& productId) { _productKeys.sellProduct(productId); }
  Q_INVOKABLE void departmentKey(const QString& departmentId) { _departments.departmentKey(departmentId); }
  // A quick product key of the older looks, by product id.
  Q_INVOKABLE void quickProduct(const QString& productId) { _productKeys.quickProduct(productId); }
  // A voided line tapped to be sold again.
  Q_INVOKABLE void sellLineAgain(const QString& lineId);
  Q_INVOKABLE void tapLine(const QString& lineId) { _panel.tapLine(lineId); }
  Q_INVOKABLE void stepLine(const QString& lineId, int delta) { _panel.stepLine(lineId, delta); }
  Q_INVOKABLE void chargeTapped() { _panel.chargeTapped(); }
  Q_INVOKABLE void recordWastageTapped() { _panel.recordWastage(); }
  Q_INVOKABLE void stopWastageTapped() { _panel.stopWastage(); }
  // Wastage mode began or ended: the panel shows goods to write off, or the sale.
  void wastageChanged() { _panel.redraw(); }

 signals:
  void searchChanged();
  void debouncedQueryChanged();
  void layoutChanged();
  void basketChanged();
  // A line was added: the list shows its end.
  void lineAdded();
  // The selection moved to the live line `id` of `ids` (the live lines in
  // order) without a line being added: the list brings it into view.
  void lineSelected(const QString& id, const QStringList& ids);
  void scanChanged();
  void searchResultsChanged();
  void toastShown(const QString& message, const QString& kind, bool always);
  void refocusWanted();
  void coveredChanged();

  // Asked of the dialogs that other parts of the screen own.
  void quickAddWanted(const QString& code, bool asBarcode);
  void scaleLabelQuickAddWanted(const QString& code);
  void memberCodeScanned(const QString& code);
  void editLineWanted(const QString& lineId);
  void chargeWanted();
  // For crash reporting: each step a look-up passes, each look-up logged
  // (`problem` empty when it sold), a full queue and a stuck scan.
  void scanStepped(const QString& step);
  // "typed" or "scan", and how many characters: never the characters themselves.
  void scanKeys(const QString& message, int length);
  void scanLogged(int length, qint64 ms, const QString& problem, const QString& via);
  void scanQueueFull(int waiting, const QString& step);
  void scanKeysLost(const QString& focus);
  void moveLineWanted(int step);
  void scanStuck(const QString& focus, int waiting, int seconds, const QString& step, const QString& via);

 private:
  [[nodiscard]] QString _staffId() const;
  // Passes the parts' signals on as the screen's own, which QML and the shell bind to.
  void _passOnSignals();

  SaleScreenInputs _inputs;
  // None without a basket to sell to.
  SaleIdChecks* _idChecks;
  AgeCheckPrompt* _ageCheck;
  bool _shown = true;
  bool _covered = false;
  bool _started = false;
  bool _paying = false;
  QString _lastStaffId;
  SeamTimer _clockTimer;
  QString _lastToast;

  // The parts, each built on those above it.
  ProductBoxText _box;
  ProductAdder _adder;
  ProductSearch _search;
  ScanPipeline _pipeline;
  ProductBoxKeys _keys;
  DepartmentKeys _departments;
  ProductKeys _productKeys;
  SalePanelState _panel;
};
