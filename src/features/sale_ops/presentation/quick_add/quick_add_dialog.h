// "Add product": turns a code or words the till does not know into a new
// product of the shop on the spot, so that the sale can go on. It proposes the
// next free PLU, and the PLU it shows is the PLU saved with the product (the
// save refuses a PLU another product took meanwhile, and then nothing is
// saved). VAT and the ID check follow the chosen category unless staff
// override them for this product; a stock count typed in is recorded as the
// product's first count once it is saved. A product barcode can be checked
// against the online and community catalogues: what they find fills an empty
// name and category, and the results grid offers the rest to take.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/product_check/data/default_check.h"
#include "features/product_check/domain/check_results.h"
#include "features/product_check/presentation/check_button.h"
#include "features/product_check/presentation/check_results_view.h"
#include "features/product_check/presentation/form/product_form_controller.h"
#include "features/product_check/presentation/form/product_form_owner.h"
#include "features/product_check/session/product_checks.h"
#include "features/sale/data/catalogue_repository.h"
#include "features/sale/data/product_lookups.h"
#include "features/sale/domain/plu_rules.h"
#include "features/sale/domain/product_edit.h"
#include "features/sale/domain/scanned_labels.h"
#include "features/sale/domain/tax_rate.h"
#include "keelson/catalogue/department.h"
#include "keelson/catalogue/product.h"
#include "keelson/widgets/toasts.h"

class QQuickItem;

// What the dialog is opened with: the approver's id (the product's editor)
// and the code, typed words or in-store scale label that found nothing.
struct QuickAddRequest {
  QString staffId{};
  std::optional<QString> barcode{};
  std::optional<QString> name{};
  std::optional<ScaleLabel> label{};
};

// Records the first stock count of a product just added.
class FirstStockCount {
 public:
  virtual ~FirstStockCount() = default;
  // `milli` thousandths of the product's sale unit, counted by `staffId`.
  virtual QCoro::Task<> countFirstStock(Product product, std::int64_t milli, QString staffId) = 0;
};

// Tells staff something over the screen the dialog opened on, even once it is closed.
class StaffNotices {
 public:
  virtual ~StaffNotices() = default;
  virtual void toast(QString message, ToastKind kind) = 0;
};

// What the dialog works with, the interfaces by reference.
struct QuickAddServices {
  CatalogueRepository& catalogue;
  FirstStockCount& stock;
  StaffNotices& notices;
  // The online and community look-ups; none on a till that checks no
  // barcodes, where the check key stays off.
  std::shared_ptr<ProductLookups> lookups{};
  // This PC's default check source; none offers "online".
  std::shared_ptr<DefaultCheck> defaultCheck{};
  // The shop's country, which decides the ID checks offered; empty counts as "GB".
  QString country{};
};

class QuickAddDialogController : public QObject,
                                 private CheckForm,
                                 private CheckAnswerTaker,
                                 private CheckStarter,
                                 private ProductFormOwner {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showQuickAddDialog")
  // The product form the dialog shows, fed from this controller.
  Q_PROPERTY(ProductFormController* form READ form CONSTANT)
  // The name box takes the focus on opening when it is empty.
  Q_PROPERTY(bool nameFirst READ nameFirst CONSTANT)
  // The results grid as CheckResultsGrid draws it; empty before any check.
  Q_PROPERTY(QVariantMap results READ results NOTIFY checksChanged)

 public:
  static inline const QString kBadBarcode =
      QStringLiteral("That barcode doesn’t look right. Check it, or leave it empty.");
  static inline const QString kNotAdded = QStringLiteral("Couldn’t add that product. Try again.");
  static inline const QString kNotCounted = QStringLiteral("It’s added, but its stock wasn’t counted. Count it again.");

  static inline const QString kAllDepartments = QStringLiteral("all");

  QuickAddDialogController(QuickAddRequest request, QuickAddServices services, QObject* parent = nullptr);
  ~QuickAddDialogController() override;

  [[nodiscard]] QString barcode() const { return _barcode; }
  [[nodiscard]] QString name() const { return _name; }
  // The PLU box: the proposed PLU or the label's, padded to 6 digits, or
  // what staff typed after "Edit".
  [[nodiscard]] QString plu() const { return _pluText; }
  // "Edit" is offered for scale-label codes only.
  [[nodiscard]] bool pluEditable() const;
  [[nodiscard]] bool pluEditing() const { return _pluEditing; }
  [[nodiscard]] bool barcodeLocked() const { return _request.label.has_value(); }
  [[nodiscard]] ProductFormController* form() const { return _form; }
  // What the product form shows of the product being added.
  [[nodiscard]] ProductFormView formView() const;
  // With a labelled pack sold by weight: the price per 100 g it makes.
  [[nodiscard]] QString priceNote() const;
  // The PLU saved with the product, as plain digits: the PLU box's when it
  // holds a valid PLU, else the label's item code; none without either.
  [[nodiscard]] std::optional<QString> savedPlu() const;
  [[nodiscard]] QString price() const { return _price; }
  [[nodiscard]] bool weighed() const { return _weighed; }
  [[nodiscard]] QString categoryId() const { return _categoryId.value_or(QString()); }
  [[nodiscard]] QVariantList categories() const;
  [[nodiscard]] QString priceLabel() const;
  [[nodiscard]] QString vat() const;
  [[nodiscard]] QString idCheck() const;
  [[nodiscard]] QString idCheckSource() const;
  [[nodiscard]] QString hint() const;
  [[nodiscard]] QString pluWarning() const;
  [[nodiscard]] QString error() const { return _error.value_or(QString()); }
  [[nodiscard]] bool saving() const { return _saving; }
  [[nodiscard]] bool canSave() const { return ready() && !_saving; }
  [[nodiscard]] QString saveLabel() const;
  // The name box takes the focus on opening when it is empty.
  [[nodiscard]] bool nameFirst() const { return _name.trimmed().isEmpty(); }

  [[nodiscard]] QString stock() const { return _stock; }
  // The stock count in thousandths; none when empty or zero.
  [[nodiscard]] std::optional<std::int64_t> stockMilli() const;
  [[nodiscard]] QString departmentId() const;
  // No category chosen yet.
  [[nodiscard]] bool choosing() const { return category() == nullptr; }
  [[nodiscard]] const std::optional<VatChoice>& vatOverride() const { return _vatOverride; }
  [[nodiscard]] const std::optional<AgeRule>& ageOverride() const { return _ageOverride; }

  // No label, and the code is 8 to 14 digits.
  [[nodiscard]] bool canCheck() const;
  [[nodiscard]] QString chip() const;
  [[nodiscard]] QString chipTone() const;
  [[nodiscard]] QVariantMap results() const;
  [[nodiscard]] const ProductChecks& checks() const { return _checks; }
  // The product being added with whether its VAT and ID check follow its category.
  [[nodiscard]] EditableProduct editing() const;

  // The barcode without spaces or a 2- or 5-digit add-on.
  [[nodiscard]] QString code() const;
  // The price box's digits as a number, none below 1.
  [[nodiscard]] std::optional<std::int64_t> pence() const;
  // The price saved: the box's, but for a labelled pack sold by weight the
  // price per kilogram the pack's price and weight make.
  [[nodiscard]] std::optional<std::int64_t> perKgPence() const;
  // A label sold by the item prices each sale itself.
  [[nodiscard]] bool priceOptional() const { return _request.label && !_weighed; }
  [[nodiscard]] bool packPrice() const { return _request.label && _weighed; }
  [[nodiscard]] bool ready() const;
  [[nodiscard]] std::optional<PluHolder> clash() const;
  // The product as it would be saved.
  [[nodiscard]] Product preview() const;

  void setBarcode(const QString& text);
  void setName(const QString& text);
  // Digits only; anything else is dropped.
  void setPrice(const QString& text);
  Q_INVOKABLE void pickSoldBy(bool weighed);
  Q_INVOKABLE void editPlu();
  Q_INVOKABLE void setPlu(const QString& text);
  Q_INVOKABLE void chooseCategory(const QString& departmentId);
  // Narrows the category list to one department's categories ("" or kAllDepartments for all).
  Q_INVOKABLE void chooseDepartment(const QString& departmentId);
  // A stock count as typed; a change the sale unit cannot hold is refused.
  void setStock(const QString& text);
  // A tax rate from the VAT menu, by its code: this product's VAT no longer follows its category.
  Q_INVOKABLE void chooseVat(const QString& code);
  // "rule" (the category's), "none", "18", "decline09" or "16".
  Q_INVOKABLE void chooseAge(const QString& kind);

  // Checks the barcode in the source's catalogues (by its name).
  Q_INVOKABLE void check(const QString& source);
  QCoro::Task<> runCheck(CheckSource source);
  // A tapped results cell takes its value.
  Q_INVOKABLE void takeResult(const QString& side, const QString& rowKey);
  // "Use all" of a results column.
  Q_INVOKABLE void useAllFrom(const QString& side);

  // Loads the PLU holders and proposes the next free PLU.
  QCoro::Task<> start();
  QCoro::Task<> add();
  Q_INVOKABLE void save();
  // "Close": no effect while saving.
  Q_INVOKABLE void dismiss();
  // The on-screen keyboard came up or went: the form's lists get shorter.
  Q_INVOKABLE void setKeyboardUp(bool up);

  [[nodiscard]] bool isClosed() const { return _closed; }
  [[nodiscard]] const std::optional<Product>& result() const { return _result; }

 signals:
  // The barcode, and whether it may be checked.
  void barcodeChanged();
  void nameChanged();
  void pluChanged();
  // The price, how the product is sold and its stock count.
  void priceChanged();
  // The category and what follows it: VAT and the ID check.
  void categoryChanged();
  // The barcode checks and their results grid.
  void checksChanged();
  // Whether the product can be saved, the error, and saving.
  void statusChanged();
  void closed();

 private:
  class AnswerFields;

  void clearError();
  void finish(std::optional<Product> product);
  [[nodiscard]] const Department* category() const;
  [[nodiscard]] bool hasCategoryRows() const;
  // Chooses a category; VAT and the ID check follow it again.
  void useCategory(const QString& departmentId);
  // Applies an edit from the results grid.
  void keep(const ProductEdit& edit);
  // Fills an empty name and category from what a catalogue found.
  void fillEmpty(const std::optional<OnlinePrice>& answer);

  // The checks' side of the form.
  AnswerStream<OnlinePrice> openSide(const QString& side, const QString& code) override;
  [[nodiscard]] bool stillShows(const QString& code) const override;
  void checkStateChanged() override;
  void answerKept(const std::optional<OnlinePrice>& answer) override;
  // What staff tap in the results grid.
  void takeName(const QString& name) override;
  void takeCategory(const Department& category) override;
  void takePrice(std::int64_t pence) override;
  void takeRule(const QString& side, BothRow row) override;
  void takeAll(const QString& side) override;
  // The check key's start.
  void startCheck(CheckSource source) override;

  // The product form's reports.
  QCoro::Task<bool> ensure() override;
  void nameTyped(const QString& text) override { setName(text); }
  void barcodeTyped(const QString& text) override { setBarcode(text); }
  void barcodeSubmitted(const QString&) override {}
  void pluTyped(const QString& text) override;
  void priceTyped(const QString& text) override { setPrice(text); }
  void stockTyped(const QString& text) override { setStock(text); }
  void soldByPicked(bool byWeight) override { pickSoldBy(byWeight); }
  void productEdited(const ProductEdit& edit) override { keep(edit); }
  void onlineButtonPressed() override {}
  void closePressed() override { dismiss(); }
  void savePressed() override { save(); }
  void showForm();

  [[nodiscard]] std::optional<CheckBothResults> panel() const;
  void syncCheckButton();
  // Any edit may change whether the product is ready and what the results grid offers.
  void edited();

  QuickAddRequest _request;
  QuickAddServices _services;
  QString _barcode;
  QString _name;
  QString _price;
  QString _pluText;
  bool _pluEditing = false;
  bool _pluTyped = false;
  bool _pluProposed = false;
  bool _weighed = false;
  std::optional<QString> _categoryId;
  QList<Department> _departments;
  QList<TaxRate> _taxRates;
  std::optional<QString> _departmentFilter;
  QString _stock;
  std::optional<VatChoice> _vatOverride;
  std::optional<AgeRule> _ageOverride;
  QList<PluHolder> _holders;
  std::optional<QString> _error;
  bool _saving = false;
  bool _closed = false;
  std::optional<Product> _result;
  std::unique_ptr<CatalogueWatch> _departmentWatch;
  std::unique_ptr<CatalogueWatch> _taxRateWatch;
  ProductChecks _checks{*this};
  CheckButton* _checkButton = nullptr;
  ProductFormController* _form = nullptr;
  bool _keyboardUp = false;
  // The grid last shown: its cells are what a tap takes.
  mutable std::optional<CheckBothResults> _panel;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Shows "Add product" over the screen `over` is in and answers the saved
// product, or none when it was closed. A tap outside does not close it.
QCoro::Task<std::optional<Product>> showQuickAddDialog(QQuickItem* over, QuickAddRequest request,
                                                       QuickAddServices services);
