// The card the price check shows for a code the shop lacks but the cloud or
// the shared catalogue knows: the product form titled "Add product", filled
// from what was found. Staff check or change the name, category, price, VAT,
// ID check, sold by, PLU and a first stock count, may compare the item with
// the online and community checks, and save it into the shop's catalogue.
// Adding a product needs the approval of someone who may add products, asked
// once per card: before the first online value is taken, or at the save.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/auth/domain/staff_member.h"
#include "features/product_check/domain/check_results.h"
#include "features/product_check/domain/found_online_draft.h"
#include "features/product_check/presentation/check_button.h"
#include "features/product_check/presentation/check_results_view.h"
#include "features/product_check/presentation/edit/price_check_product.h"
#include "features/product_check/presentation/form/product_form_controller.h"
#include "features/product_check/presentation/form/product_form_owner.h"
#include "features/product_check/presentation/form/product_form_view.h"
#include "features/product_check/presentation/new_plu_box.h"
#include "features/product_check/presentation/online_details_view.h"
#include "features/product_check/session/found_product_save.h"
#include "features/product_check/session/product_checks.h"
#include "keelson/catalogue/department.h"
#include "keelson/catalogue/product.h"

// What the card hands back once the product is saved.
struct OnlineProductSaved {
  // False when the cloud already had the code as one of the shop's products.
  bool added = false;
  QString categoryName{};
  Product product{};
};

// The price check dialog the card sits in.
class PriceCheckOnlineHost {
 public:
  // "Close": the dialog closes without saving.
  virtual void closeCheck() = 0;
  // The product is in the shop's catalogue; the dialog journals the check and closes.
  virtual void onlineSaved(const OnlineProductSaved& saved) = 0;

 protected:
  ~PriceCheckOnlineHost() = default;
};

class PriceCheckOnlineProduct : public QObject,
                                private CheckForm,
                                private CheckAnswerTaker,
                                private CheckStarter,
                                private ProductFormOwner,
                                private OnlineDetailsActions,
                                private FoundProductNotices {
  Q_OBJECT
  QML_NAMED_ELEMENT(PriceCheckOnlineState)
  QML_UNCREATABLE("made by the price check")
  // The product form the card is drawn with.
  Q_PROPERTY(ProductFormController* form READ form CONSTANT)
  // What shows under the form: "results" (the checks' grid), "details" (the
  // online details panel) or "" for nothing.
  Q_PROPERTY(QString panelKind READ panelKind NOTIFY stateChanged)
  Q_PROPERTY(QVariantMap details READ details NOTIFY stateChanged)
  Q_PROPERTY(QVariantMap results READ results NOTIFY stateChanged)

 public:
  static inline const QString kTitle = QStringLiteral("Add product");
  static inline const QString kChooseCategoryFirst = QStringLiteral("Choose a category first.");
  static inline const QString kEnterPrice = QStringLiteral("Enter the price");

  PriceCheckOnlineProduct(QString code, FoundOnline found, PriceCheckProductServices services,
                          PriceCheckOnlineHost& host, QObject* parent = nullptr);
  ~PriceCheckOnlineProduct() override;

  // Watches the departments and tax rates the choices need and reads the
  // PLU holders for the PLU box.
  QCoro::Task<> start();

  // --- What the card shows ---
  [[nodiscard]] ProductFormController* form() const { return _form; }
  [[nodiscard]] ProductFormView formView() const;
  [[nodiscard]] const FoundOnlineDraft& draft() const { return _draft; }
  [[nodiscard]] const QString& code() const { return _code; }
  [[nodiscard]] QString nameText() const { return _nameText; }
  [[nodiscard]] QString barcodeText() const { return _barcodeText; }
  [[nodiscard]] QString priceText() const { return _priceText; }
  [[nodiscard]] QString stockText() const { return _stockText; }
  [[nodiscard]] QString pluText() const { return _pluBox->text(); }
  [[nodiscard]] std::optional<std::int64_t> price() const { return _draft.pricePence; }
  [[nodiscard]] QString chip() const;
  [[nodiscard]] FormChip chipTone() const;
  [[nodiscard]] QString hint() const;
  [[nodiscard]] QString pluWarning() const;
  [[nodiscard]] QString error() const { return _error.value_or(QString()); }
  [[nodiscard]] bool saving() const { return _saving; }
  [[nodiscard]] bool canSave() const;
  [[nodiscard]] QString saveLabel() const;
  [[nodiscard]] bool checksAvailable() const;
  [[nodiscard]] std::optional<FormOnline> onlineBar() const;
  [[nodiscard]] QStringList applied() const;
  [[nodiscard]] std::optional<CheckBothResults> panel() const;
  [[nodiscard]] QString panelKind() const;
  [[nodiscard]] QVariantMap details() const;
  [[nodiscard]] QVariantMap results() const;
  [[nodiscard]] const std::optional<StaffMember>& approver() const { return _approver; }
  [[nodiscard]] const ProductChecks& checks() const { return _checks; }
  [[nodiscard]] bool isClosed() const { return _closed; }

  // --- Staff's changes ---
  void setName(const QString& text);
  void setBarcode(const QString& text);
  void setPrice(const QString& text);
  void setStock(const QString& text);
  void setPlu(const QString& text);
  void pickSoldBy(bool byWeight);
  // A category, VAT or ID check chosen in the form.
  void keep(const ProductEdit& edit);
  // Newer details found for the same code: every choice made so far is kept,
  // and the name box takes the new name unless staff typed one.
  void foundAgain(const FoundOnline& found);
  // The on-screen keyboard came up or went down: the form's lists are shorter while it is up.
  void setKeyboardUp(bool up);

  // Yes once someone who may add products has approved in this card; asks
  // the first time. No while a save runs.
  QCoro::Task<bool> ensure() override;

  // --- Checks and what staff take from them ---
  QCoro::Task<> run(CheckSource source);
  Q_INVOKABLE void check(const QString& source);
  Q_INVOKABLE void takeResult(const QString& side, const QString& rowKey);
  Q_INVOKABLE void useAllFrom(const QString& side);
  QCoro::Task<> takeFromResults(QString side, std::optional<QString> rowKey);
  QCoro::Task<> useDetails(QList<OnlineDetail> details, bool online);
  Q_INVOKABLE void chooseDetail(const QString& key, bool online);
  Q_INVOKABLE void useAllOnline();
  Q_INVOKABLE void keepAllMine() override;
  QCoro::Task<> takeOnlinePrice();

  // --- Saving ---
  QCoro::Task<> saveAndClose();
  Q_INVOKABLE void save();
  // "Close": the dialog closes; no effect while a save runs.
  Q_INVOKABLE void close();

 signals:
  // Everything the card shows.
  void stateChanged();

 private:
  void changed();
  void showForm();
  [[nodiscard]] QString checkCode() const;
  [[nodiscard]] bool hasCategory() const { return _draft.hasCategory(); }
  QCoro::Task<std::optional<StaffMember>> approve();
  void typeName(const QString& name);
  void setCategory(const Department& category);

  // The form's side.
  void nameTyped(const QString& text) override { setName(text); }
  void barcodeTyped(const QString& text) override { setBarcode(text); }
  void barcodeSubmitted(const QString& /*text*/) override {}
  void pluTyped(const QString& text) override { setPlu(text); }
  void priceTyped(const QString& text) override { setPrice(text); }
  void stockTyped(const QString& text) override { setStock(text); }
  void soldByPicked(bool byWeight) override { pickSoldBy(byWeight); }
  void productEdited(const ProductEdit& edit) override { keep(edit); }
  void onlineButtonPressed() override { auto taking = takeOnlinePrice(); }
  void closePressed() override { close(); }
  void savePressed() override { save(); }
  void startCheck(CheckSource source) override { auto checking = run(source); }
  void useOnline(OnlineDetail detail) override { auto using_ = useDetails({detail}, true); }
  void keepMine(OnlineDetail detail) override { auto keeping = useDetails({detail}, false); }
  void keepAllOnline() override { useAllOnline(); }
  void toast(QString message, ToastKind kind) override { _services.till.toast(std::move(message), kind); }

  // The checks' side.
  AnswerStream<OnlinePrice> openSide(const QString& side, const QString& code) override;
  [[nodiscard]] bool stillShows(const QString& code) const override;
  void checkStateChanged() override { changed(); }
  void answerKept(const std::optional<OnlinePrice>& answer) override;
  void takeName(const QString& name) override;
  void takeCategory(const Department& category) override;
  void takePrice(std::int64_t pence) override;
  void takeRule(const QString& side, BothRow row) override;
  void takeAll(const QString& side) override;

  class AnswerFields;

  QString _code;
  PriceCheckProductServices _services;
  PriceCheckOnlineHost& _host;
  FoundOnlineDraft _draft;
  QString _nameText;
  QString _barcodeText;
  QString _priceText;
  QString _stockText;
  bool _saving = false;
  bool _keyboardUp = false;
  bool _approving = false;
  bool _closed = false;
  std::optional<QString> _error;
  std::optional<StaffMember> _approver;
  QList<Department> _departments;
  QList<TaxRate> _taxRates;
  std::unique_ptr<CatalogueWatch> _departmentWatch;
  std::unique_ptr<CatalogueWatch> _taxRateWatch;
  ProductChecks _checks{*this};
  NewPluBox* _pluBox = nullptr;
  CheckButton* _checkButton = nullptr;
  ProductFormController* _form = nullptr;
  FoundProductSave* _save = nullptr;
};

// The card for the price check's found view, started. `parent` owns it.
PriceCheckOnlineProduct* makePriceCheckOnlineProduct(QString code, FoundOnline found,
                                                     PriceCheckProductServices services, PriceCheckOnlineHost& host,
                                                     QObject* parent);
