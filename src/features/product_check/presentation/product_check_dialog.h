// The product check: what the till does with a barcode the shop lacks. It
// looks the code up among the shop's own products, then asks the not-found
// resolver (the shared copy, the cloud, the community catalogue). A product
// of the shop closes the check at once and goes to the sale; otherwise the
// check becomes an "Add product" form filled with what was found, and Save
// adds the product (through the cloud, or on the till when nobody knows the
// code or the cloud cannot be reached) and hands it to the sale. Scans that
// arrive while it is open go on to the sale, except a repeat of the code
// being checked.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/hardware/scan_reader.h"
#include "features/auth/domain/staff_member.h"
#include "features/product_check/domain/check_source.h"
#include "features/product_check/domain/found_online_draft.h"
#include "features/product_check/data/default_check.h"
#include "features/product_check/presentation/check_button.h"
#include "features/product_check/presentation/check_results_view.h"
#include "features/product_check/presentation/form/product_form_controller.h"
#include "features/product_check/presentation/form/product_form_owner.h"
#include "features/product_check/presentation/new_plu_box.h"
#include "features/product_check/presentation/online_details_view.h"
#include "features/product_check/session/found_product_save.h"
#include "features/product_check/session/product_checks.h"
#include "features/sale/data/catalogue_repository.h"
#include "features/sale/data/not_found_resolver.h"
#include "features/sale/data/product_lookups.h"
#include "features/sale/data/shared_catalogue_repository.h"
#include "features/sale/domain/plu_rules.h"
#include "features/stock/data/stock_repository.h"
#include "keelson/widgets/toasts.h"

// What the product check hands to the sale: the product, and how many
// selling units one scan of the checked barcode stands for.
struct ProductCheckSell {
  Product product{};
  std::int64_t packQty = 1;

  bool operator==(const ProductCheckSell&) const = default;
};

// What the check asks of the screen it opens over.
class ProductCheckHost {
 public:
  virtual ~ProductCheckHost() = default;
  [[nodiscard]] virtual std::optional<StaffMember> signedIn() const = 0;
  // The person a quick add goes ahead for: the signed-in person when they may
  // add products, else whoever approves; none when refused.
  virtual QCoro::Task<std::optional<StaffMember>> approveQuickAdd() = 0;
  // Another dialog (an approval) lies over the check.
  [[nodiscard]] virtual bool covered() const = 0;
  // A scan that arrived while the check is open, for the sale behind it.
  virtual void scanBehind(QString code) = 0;
  // Told once, the first time the check tells staff an outcome.
  virtual void outcomeShown() = 0;
  virtual void toast(QString message, ToastKind kind) = 0;
};

struct ProductCheckServices {
  CatalogueRepository& catalogue;
  SharedCatalogueRepository& shared;
  const NotFoundResolver& resolver;
  StockRepository& stock;
  ProductCheckHost& host;
  // The online and community checks the form runs on demand.
  const ProductLookups& lookups;
  // The shop's online price check is on for this till.
  bool onlineChecksOn = false;
  // This PC's default check source; none offers the online check.
  std::shared_ptr<DefaultCheck> defaultCheck{};
  // The shop's country, which decides the ID checks offered; empty counts as "GB".
  QString country{};
};

// Why nothing was found.
enum class Missed { nobody, noAnswer };
// "_Missed.noAnswer", for logs and crash reports.
QString diagnosticName(Missed missed);

// One hardware key event, as the till's keyboard handler sees it.
struct CheckKey {
  bool down = true;
  bool repeat = false;
  std::optional<QString> character{};
  bool enter = false;  // Enter or the keypad's Enter
  bool inTextBox = false;
  bool routeCurrent = true;
};

class ProductCheckDialogState : public QObject,
                                private CheckForm,
                                private CheckAnswerTaker,
                                private ProductFormOwner,
                                private CheckStarter,
                                private OnlineDetailsActions,
                                private FoundProductNotices {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showProductCheck")
  // The "Add product" form, rebuilt from this state on every change.
  Q_PROPERTY(ProductFormController* form READ form CONSTANT)
  // What shows under the form: "results" (the checks' grid), "details" (the
  // online details panel) or "" for nothing.
  Q_PROPERTY(QString panelKind READ panelKind NOTIFY stateChanged)
  // The online details panel as OnlineDetailsPanel draws it.
  Q_PROPERTY(QVariantMap details READ details NOTIFY stateChanged)
  Q_PROPERTY(bool waiting READ waiting NOTIFY stateChanged)
  Q_PROPERTY(bool hasDraft READ hasDraft NOTIFY stateChanged)
  Q_PROPERTY(QString chip READ chip NOTIFY stateChanged)
  Q_PROPERTY(QString chipTone READ chipTone NOTIFY stateChanged)
  Q_PROPERTY(QString hint READ hint NOTIFY stateChanged)
  Q_PROPERTY(QString prompt READ prompt NOTIFY stateChanged)
  Q_PROPERTY(QString code READ codeText WRITE setCodeText NOTIFY textsChanged)
  Q_PROPERTY(QString name READ nameText WRITE setNameText NOTIFY textsChanged)
  Q_PROPERTY(QString price READ priceText WRITE setPriceText NOTIFY textsChanged)
  Q_PROPERTY(QString stock READ stockText WRITE setStockText NOTIFY textsChanged)
  Q_PROPERTY(QString plu READ pluText WRITE setPluText NOTIFY textsChanged)
  Q_PROPERTY(QString pluWarning READ pluWarning NOTIFY stateChanged)
  Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
  Q_PROPERTY(bool canSave READ canSave NOTIFY stateChanged)
  Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY stateChanged)
  // The results grid of the last check, as CheckResultsGrid draws it; empty before any.
  Q_PROPERTY(QVariantMap results READ results NOTIFY stateChanged)
  // The online price bar: empty when none shows; else line1, line2, big,
  // button (none: the second line is a plain note) and buttonEnabled.
  Q_PROPERTY(QVariantMap onlineBar READ onlineBar NOTIFY stateChanged)
  Q_PROPERTY(bool weighed READ weighed NOTIFY stateChanged)
  Q_PROPERTY(QString priceLabel READ priceLabel NOTIFY stateChanged)
  // "Product not in till" shows until the code turns out to be the shop's.
  Q_PROPERTY(bool notInTill READ notInTill NOTIFY stateChanged)

 public:
  static inline const QString kAlreadyOurs = QStringLiteral("Already in your products");
  static inline const QString kCheckPrice = FoundProductSave::kCheckPrice;
  static inline const QString kNotSaved = FoundProductSave::kNotSaved;
  static inline const QString kNotCounted = FoundProductSave::kNotCounted;
  static inline const QString kPluTaken = FoundProductSave::kPluTaken;
  static inline const QString kChooseCategory = FoundProductSave::kChooseCategory;

  // `code` as scanned: its add-on is dropped here.
  ProductCheckDialogState(QString code, ProductCheckServices services, QObject* parent = nullptr);
  ~ProductCheckDialogState() override;

  // --- What the form shows ---
  [[nodiscard]] bool hasDraft() const { return _draft.has_value(); }
  [[nodiscard]] const std::optional<FoundOnlineDraft>& draft() const { return _draft; }
  [[nodiscard]] bool waiting() const { return !_answered && !_missed && !_ours; }
  [[nodiscard]] bool answered() const { return _answered; }
  [[nodiscard]] bool fromOnline() const { return _fromOnline; }
  [[nodiscard]] std::optional<Missed> missed() const { return _missed; }
  [[nodiscard]] bool cantCheckNow() const { return _cantCheckNow; }
  [[nodiscard]] const std::optional<ProductCheckSell>& ours() const { return _ours; }
  [[nodiscard]] bool priceTyped() const { return _priceTyped; }
  [[nodiscard]] QString chip() const;
  [[nodiscard]] QString chipTone() const;
  [[nodiscard]] QString hint() const;
  [[nodiscard]] QString prompt() const { return _prompt.value_or(QString()); }
  [[nodiscard]] QString pluWarning() const;
  [[nodiscard]] bool saving() const { return _saving; }
  [[nodiscard]] bool approving() const { return _approving; }
  [[nodiscard]] const std::optional<StaffMember>& approver() const { return _approver; }
  // Save is offered: the form is complete and a price is typed, or the
  // product turned out to be ours.
  [[nodiscard]] bool canSave() const;
  [[nodiscard]] QString saveLabel() const;
  [[nodiscard]] const QString& barcode() const { return _barcode; }
  [[nodiscard]] QString codeText() const { return _codeText; }
  [[nodiscard]] QString nameText() const { return _nameText; }
  [[nodiscard]] QString priceText() const { return _priceText; }
  [[nodiscard]] QString stockText() const { return _stockText; }
  [[nodiscard]] QString pluText() const { return _pluBox->text(); }
  [[nodiscard]] const QList<Department>& departments() const { return _departments; }
  // The price box read as pence; none when empty or below 1.
  [[nodiscard]] std::optional<std::int64_t> price() const;
  [[nodiscard]] const ProductChecks& checks() const { return _checks; }
  [[nodiscard]] std::optional<CheckBothResults> panel() const;
  [[nodiscard]] QVariantMap results() const;
  [[nodiscard]] QVariantMap onlineBar() const;
  // The online price bar the form shows, or none.
  [[nodiscard]] std::optional<FormOnline> priceBarShown() const;
  [[nodiscard]] bool weighed() const { return _draft && _draft->soldByWeight(); }
  [[nodiscard]] QString priceLabel() const;
  [[nodiscard]] bool notInTill() const { return _draft && !_ours; }
  [[nodiscard]] ProductFormController* form() const { return _form; }
  [[nodiscard]] CheckButton* checkButton() const { return _checkButton; }
  [[nodiscard]] const NewPluBox& pluBox() const { return *_pluBox; }
  // The form as this state shows it now.
  [[nodiscard]] ProductFormView formView() const;
  [[nodiscard]] QString panelKind() const;
  [[nodiscard]] QVariantMap details() const;

  // --- Staff's changes ---
  void setCodeText(const QString& text);
  void setNameText(const QString& text);
  // Typed or chosen by staff: later answers leave it alone.
  void setPriceText(const QString& text);
  void setStockText(const QString& text);
  void setPluText(const QString& text);
  Q_INVOKABLE void pickSoldBy(bool weighed);
  // A category, VAT or ID-check choice of the form's pickers.
  void keep(const ProductEdit& edit);
  // Asked before any change that takes online values: true when someone
  // who may add products has approved in this dialog.
  QCoro::Task<bool> ensure() override;
  // The on-screen keyboard is up: the form's lists are shorter.
  Q_INVOKABLE void setKeyboardUp(bool up);

  // --- Checks and what staff take from them ---
  // The check key, by the source's name; runs only where the code may go online.
  Q_INVOKABLE void check(const QString& source);
  QCoro::Task<> runCheck(CheckSource source);
  // A tapped results cell, and a column's "Use all": each asks approval first.
  Q_INVOKABLE void takeResult(const QString& side, const QString& rowKey);
  Q_INVOKABLE void useAllFrom(const QString& side);
  QCoro::Task<> takeFromResults(QString side, std::optional<QString> rowKey);
  // The details panel: the online value of some details (after approval), or staff's own back.
  QCoro::Task<> useDetails(QList<OnlineDetail> details, bool online);
  Q_INVOKABLE void useAllOnline();
  Q_INVOKABLE void keepAllMine() override;
  // A tap in the online details panel, by the row's key.
  Q_INVOKABLE void chooseDetail(const QString& key, bool online);
  // "Use online price" of the online price bar, after approval.
  Q_INVOKABLE void useOnlinePrice();
  QCoro::Task<> takeOnlinePrice();

  // --- Steps ---
  // Loads the PLU holders and, with a code, starts the look-up.
  QCoro::Task<> start();
  // The waiting view's barcode box was submitted.
  QCoro::Task<> barcodeEntered(QString text);
  Q_INVOKABLE void enterBarcode(const QString& text);
  // A hardware key; true when it was taken.
  bool onKey(const CheckKey& key);
  // A key-down that reached the dialog outside its text boxes.
  Q_INVOKABLE bool keyDown(const QString& text, bool enter, bool repeat);
  QCoro::Task<> addToSale();
  Q_INVOKABLE void save();
  // "Close": nothing handed back; no effect while saving.
  Q_INVOKABLE void close();

  [[nodiscard]] bool finished() const { return _finished; }
  [[nodiscard]] const std::optional<ProductCheckSell>& result() const { return _result; }

 signals:
  // The phase, the chip, the message line, the save key.
  void stateChanged();
  // The boxes' texts.
  void textsChanged();
  // Closed, with `result()` as the answer.
  void closed();

 private:
  class AnswerFields;

  // The form's side: each change goes to the matching step above.
  void nameTyped(const QString& text) override { setNameText(text); }
  void barcodeTyped(const QString& text) override { setCodeText(text); }
  void barcodeSubmitted(const QString&) override {}
  void pluTyped(const QString& text) override { setPluText(text); }
  void priceTyped(const QString& text) override { setPriceText(text); }
  void stockTyped(const QString& text) override { setStockText(text); }
  void soldByPicked(bool byWeight) override { pickSoldBy(byWeight); }
  void productEdited(const ProductEdit& edit) override { keep(edit); }
  void onlineButtonPressed() override { useOnlinePrice(); }
  void closePressed() override { close(); }
  void savePressed() override { save(); }
  void startCheck(CheckSource source) override { auto checking = runCheck(source); }
  void useOnline(OnlineDetail detail) override { auto using_ = useDetails({detail}, true); }
  void keepMine(OnlineDetail detail) override { auto keeping = useDetails({detail}, false); }
  void keepAllOnline() override { useAllOnline(); }
  void showForm();
  void toast(QString message, ToastKind kind) override { _services.host.toast(std::move(message), kind); }

  // The checks' side of the form.
  AnswerStream<OnlinePrice> openSide(const QString& side, const QString& code) override;
  [[nodiscard]] bool stillShows(const QString& code) const override;
  void checkStateChanged() override;
  void answerKept(const std::optional<OnlinePrice>& answer) override;
  // What staff take from the results grid.
  void takeName(const QString& name) override;
  void takeCategory(const Department& category) override;
  void takePrice(std::int64_t pence) override;
  void takeRule(const QString& side, BothRow row) override;
  void takeAll(const QString& side) override;
  // The code the checks ask about: a valid edited barcode, else the checked one.
  [[nodiscard]] QString checkCode() const;
  void setName(const QString& name);
  void setCategory(const Department& category);

  QCoro::Task<> lookUp();
  void takeFound(const FoundOnline& found, bool online);
  void told();
  void finish(std::optional<ProductCheckSell> sell);
  [[nodiscard]] bool needsCategory() const;
  [[nodiscard]] bool onlineOk() const;

  ProductCheckServices _services;
  QString _barcode;
  QString _codeText;
  QString _nameText;
  QString _priceText;
  QString _stockText;
  std::optional<FoundOnlineDraft> _draft;
  bool _answered = false;
  bool _fromOnline = false;
  std::optional<Missed> _missed;
  bool _cantCheckNow = false;
  std::optional<ProductCheckSell> _ours;
  bool _priceTyped = false;
  std::optional<QString> _prompt;
  bool _saving = false;
  bool _approving = false;
  std::optional<StaffMember> _approver;
  // The save of the product, kept across tries so that a retry never adds it twice.
  FoundProductSave* _save = nullptr;
  bool _finished = false;
  bool _told = false;
  std::optional<ProductCheckSell> _result;
  WedgeBuffer _wedge;
  AnswerStream<FillIn> _stream;
  QList<Department> _departments;
  QList<TaxRate> _taxRates;
  std::unique_ptr<CatalogueWatch> _departmentWatch;
  std::unique_ptr<CatalogueWatch> _taxRateWatch;
  ProductChecks _checks{*this};
  NewPluBox* _pluBox = nullptr;
  CheckButton* _checkButton = nullptr;
  ProductFormController* _form = nullptr;
  bool _keyboardUp = false;
};

class QQuickItem;

// Shows the product check over the screen `over` is in, for a scanned code
// (empty: the waiting view, for a code typed in), and answers what it closed
// with: the product to sell, or none.
QCoro::Task<std::optional<ProductCheckSell>> showProductCheck(QQuickItem* over, QString code,
                                                              ProductCheckServices services);
