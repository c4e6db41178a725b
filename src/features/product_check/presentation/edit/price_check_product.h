// The card the price check shows for one of the shop's own products: the
// product as stored, and, once a manager (or the signed-in person, when they
// may) has approved editing, its name, scale PLU, price, stock count, VAT,
// category, ID check and "Sold by" staged until "Save and close" writes them
// as one product edit and one stock count. For a barcode the catalogues know,
// the online and community checks run beside it and their details can be
// taken into the product.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/auth/domain/staff_member.h"
#include "features/product_check/data/default_check.h"
#include "features/product_check/domain/check_results.h"
#include "features/product_check/domain/check_source.h"
#include "features/product_check/domain/staged_edit.h"
#include "features/product_check/presentation/check_button.h"
#include "features/product_check/presentation/check_results_view.h"
#include "features/product_check/presentation/form/product_form_controller.h"
#include "features/product_check/presentation/form/product_form_owner.h"
#include "features/product_check/presentation/form/product_form_view.h"
#include "features/product_check/session/product_checks.h"
#include "features/sale/data/catalogue_repository.h"
#include "features/sale/data/online_price_check.h"
#include "features/sale/data/product_lookups.h"
#include "features/sale/data/shared_catalogue_repository.h"
#include "features/sale/domain/plu_rules.h"
#include "features/sale/domain/tax_rate.h"
#include "features/stock/data/stock_repository.h"
#include "keelson/catalogue/department.h"
#include "keelson/catalogue/product.h"
#include "keelson/widgets/toasts.h"

// The price check dialog the card sits in.
class PriceCheckProductHost {
 public:
  // "Close": the dialog closes without saving.
  virtual void closeCheck() = 0;
  // The product as saved; the dialog closes.
  virtual void productSaved(const Product& saved) = 0;

 protected:
  ~PriceCheckProductHost() = default;
};

// What the card asks of the till around it.
class ProductEditTill {
 public:
  virtual ~ProductEditTill() = default;
  // The signed-in member of staff, or none.
  [[nodiscard]] virtual std::optional<StaffMember> signedIn() const = 0;
  // The approval to edit a product: the signed-in person when they may,
  // else whoever approves in the approval dialog; none when nobody does.
  virtual QCoro::Task<std::optional<StaffMember>> approveEditProduct() = 0;
  // The approval to add a product: the signed-in person when they may,
  // else whoever approves in the approval dialog; none when nobody does.
  virtual QCoro::Task<std::optional<StaffMember>> approveQuickAdd() = 0;
  virtual void toast(QString message, ToastKind kind) = 0;
  // Lines of the open sale take the saved product's details.
  virtual void productSaved(const Product& product, bool priceChanged) = 0;
  // The product reads differently for editing now.
  virtual void editableChanged(const QString& productId) = 0;
};

struct PriceCheckProductServices {
  CatalogueRepository& catalogue;
  SharedCatalogueRepository& shared;
  StockRepository& stock;
  OnlinePriceCheck& onlinePriceCheck;
  ProductEditTill& till;
  // The online and community look-ups; none on a till that checks nothing.
  std::shared_ptr<ProductLookups> lookups{};
  // This PC's default check source; none offers "online".
  std::shared_ptr<DefaultCheck> defaultCheck{};
  // The shop's country, which decides the ID checks offered; empty counts as "GB".
  QString country{};
};

// What the dialog shows the card with.
struct PriceCheckProductInput {
  Product product{};
  QString packNote{};     // shown under the price
  QString scannedCode{};  // the code scanned, which may be a scale label
  // The on-screen keyboard is up: the form's lists are shorter.
  bool keyboardUp = false;
};

class PriceCheckProduct : public QObject,
                          private CheckForm,
                          private CheckAnswerTaker,
                          private CheckStarter,
                          private ProductFormOwner {
  Q_OBJECT
  QML_NAMED_ELEMENT(PriceCheckProductState)
  QML_UNCREATABLE("made by the price check")
  Q_PROPERTY(QString title READ title CONSTANT)
  // The product form the card is drawn with.
  Q_PROPERTY(ProductFormController* form READ form CONSTANT)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY textsChanged)
  Q_PROPERTY(QString price READ price WRITE setPrice NOTIFY textsChanged)
  Q_PROPERTY(QString stock READ stock WRITE setStock NOTIFY textsChanged)
  Q_PROPERTY(QString plu READ plu WRITE setPlu NOTIFY textsChanged)
  Q_PROPERTY(QString barcode READ barcode CONSTANT)
  Q_PROPERTY(QString barcodeHint READ barcodeHint CONSTANT)
  Q_PROPERTY(QString packNote READ packNote CONSTANT)
  Q_PROPERTY(QString scannedCode READ scannedCode CONSTANT)
  Q_PROPERTY(bool editable READ editable NOTIFY stateChanged)
  // Editing was approved: the boxes stage what is typed.
  Q_PROPERTY(bool editing READ isEditing NOTIFY stateChanged)
  Q_PROPERTY(QString vat READ vat NOTIFY stateChanged)
  Q_PROPERTY(QString category READ category NOTIFY stateChanged)
  Q_PROPERTY(QString idCheck READ idCheck NOTIFY stateChanged)
  Q_PROPERTY(bool weighed READ weighed NOTIFY stateChanged)
  Q_PROPERTY(bool canPickSoldBy READ canPickSoldBy NOTIFY stateChanged)
  Q_PROPERTY(QString soldBy READ soldBy NOTIFY stateChanged)
  Q_PROPERTY(QString priceLabel READ priceLabel NOTIFY stateChanged)
  Q_PROPERTY(QString priceNote READ priceNote NOTIFY stateChanged)
  Q_PROPERTY(QString pluWarning READ pluWarning NOTIFY stateChanged)
  Q_PROPERTY(QString error READ error NOTIFY stateChanged)
  Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
  Q_PROPERTY(bool canSave READ canSave NOTIFY stateChanged)
  Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY stateChanged)
  Q_PROPERTY(bool checksAvailable READ checksAvailable NOTIFY stateChanged)
  // The check key (a CheckButton).
  Q_PROPERTY(QObject* checkButton READ checkButton CONSTANT)
  Q_PROPERTY(QString chip READ chip NOTIFY stateChanged)
  Q_PROPERTY(QString chipTone READ chipTone NOTIFY stateChanged)
  Q_PROPERTY(QStringList applied READ applied NOTIFY stateChanged)
  Q_PROPERTY(QVariantMap results READ results NOTIFY stateChanged)

 public:
  static inline const QString kTitle = QStringLiteral("Product check");
  static inline const QString kCantChange = QStringLiteral("That product can’t be changed here.");
  static inline const QString kCantAddCategory = QStringLiteral("Can’t add that category right now.");
  static inline const QString kNotSaved = QStringLiteral("Couldn’t save that. Try again.");
  // The side key of the column of the product's own values.
  static inline const QString kMineSide = QStringLiteral("mine");

  PriceCheckProduct(PriceCheckProductInput input, PriceCheckProductServices services, PriceCheckProductHost& host,
                    QObject* parent = nullptr);
  ~PriceCheckProduct() override;

  // Reads whether the product may be edited here, and watches the
  // departments and tax rates the choices need.
  QCoro::Task<> start();

  [[nodiscard]] QString title() const { return kTitle; }
  [[nodiscard]] ProductFormController* form() const { return _form; }
  // What the form shows now.
  [[nodiscard]] ProductFormView formView() const;
  [[nodiscard]] QString name() const { return _nameText; }
  [[nodiscard]] QString price() const { return _priceText; }
  [[nodiscard]] QString stock() const { return _stockText; }
  [[nodiscard]] QString plu() const { return _pluText; }
  [[nodiscard]] QString barcode() const { return _input.product.barcode.value_or(QString()); }
  [[nodiscard]] QString barcodeHint() const;
  [[nodiscard]] QString packNote() const { return _input.packNote; }
  [[nodiscard]] QString scannedCode() const { return _input.scannedCode; }
  // The product as it would look after the save.
  [[nodiscard]] Product shown() const;
  [[nodiscard]] EditableProduct editing() const;
  [[nodiscard]] bool editable() const { return _editable.has_value(); }
  [[nodiscard]] bool isEditing() const { return _staged.has_value() && _approver.has_value(); }
  // The shown product's VAT, category (or the new category staged) and ID check.
  [[nodiscard]] QString vat() const;
  [[nodiscard]] QString category() const;
  [[nodiscard]] QString idCheck() const;
  [[nodiscard]] bool weighed() const { return shown().saleUnit != SaleUnit::each; }
  [[nodiscard]] bool canPickSoldBy() const;
  [[nodiscard]] QString soldBy() const;
  [[nodiscard]] QString priceLabel() const;
  [[nodiscard]] QString priceNote() const;
  [[nodiscard]] std::optional<PluHolder> pluClash() const;
  [[nodiscard]] QString pluWarning() const;
  [[nodiscard]] QString error() const { return _error.value_or(QString()); }
  [[nodiscard]] bool saving() const { return _saving; }
  [[nodiscard]] bool opening() const { return _opening; }
  [[nodiscard]] bool canSave() const;
  [[nodiscard]] QString saveLabel() const;
  [[nodiscard]] bool checksAvailable() const;
  [[nodiscard]] QObject* checkButton() const;
  [[nodiscard]] QString chip() const;
  [[nodiscard]] QString chipTone() const;
  [[nodiscard]] QStringList applied() const;
  [[nodiscard]] QVariantMap results() const;
  [[nodiscard]] std::optional<CheckBothResults> panel() const;
  [[nodiscard]] const std::optional<StagedEdit>& staged() const { return _staged; }
  [[nodiscard]] const std::optional<StaffMember>& approver() const { return _approver; }
  [[nodiscard]] const ProductChecks& checks() const { return _checks; }

  // Typing stages only once editing is allowed.
  void setName(const QString& text);
  void setPrice(const QString& text);
  void setStock(const QString& text);
  void setPlu(const QString& text);

  // Whether editing may go ahead: asks the approval once per card and reads
  // the product for editing. The form asks it before any guarded change.
  QCoro::Task<bool> ensure() override;
  Q_INVOKABLE void beginEdit();
  // "By weight" or "By the item".
  QCoro::Task<> soldPicked(bool byWeight);
  Q_INVOKABLE void pickSoldBy(bool byWeight);
  // A choice of the form (category, VAT, ID check), once editing is allowed.
  QCoro::Task<> keep(ProductEdit edit);

  QCoro::Task<> saveAndClose();
  Q_INVOKABLE void save();
  Q_INVOKABLE void close();
  // The on-screen keyboard came up or went down.
  void setKeyboardUp(bool up);

  QCoro::Task<> run(CheckSource source);
  // The check key, by the source's name.
  Q_INVOKABLE void check(const QString& source);
  // A tapped results cell: "mine" puts the stored value back.
  QCoro::Task<> takeResultCell(QString side, QString rowKey);
  Q_INVOKABLE void takeResult(const QString& side, const QString& rowKey);
  // "Use all" of a catalogue's column.
  QCoro::Task<> useAllFrom(QString side);
  Q_INVOKABLE void useAll(const QString& side);

 signals:
  // The four boxes' texts.
  void textsChanged();
  // Everything else the card shows.
  void stateChanged();

 private:
  // Applies a change to the staged edit once editing is allowed, then shows
  // the staged name.
  QCoro::Task<bool> change(std::function<void(StagedEdit&)> action);
  QCoro::Task<> readHolders();
  void showName();
  void changed();
  [[nodiscard]] std::int64_t onHandMilli() const;
  [[nodiscard]] QString storedPriceText() const;
  [[nodiscard]] const Department* departmentWithId(const QString& id) const;
  [[nodiscard]] std::optional<BothColumn> mine() const;

  // The ways details are taken into the staged edit.
  void takeNameInto(StagedEdit& staged, const QString& name) const;
  void takeCategoryInto(StagedEdit& staged, const Department& category) const;
  void usePriceInto(StagedEdit& staged, std::int64_t pence);
  void applyInto(StagedEdit& staged, BothRow detail, const FoundOnline& details, bool newCategory) const;
  void useAllInto(StagedEdit& staged, const QString& side, const OnlinePrice& answer);

  // The checks' side of the card.
  AnswerStream<OnlinePrice> openSide(const QString& side, const QString& code) override;
  [[nodiscard]] bool stillShows(const QString& code) const override;
  void checkStateChanged() override;
  void answerKept(const std::optional<OnlinePrice>& answer) override;
  // What staff tap in a catalogue's column.
  void takeName(const QString& name) override;
  void takeCategory(const Department& category) override;
  void takePrice(std::int64_t pence) override;
  void takeRule(const QString& side, BothRow row) override;
  void takeAll(const QString& side) override;
  // The check key's start.
  void startCheck(CheckSource source) override;

  // What staff do in the form. Its barcode box is the check's own search
  // box, which the dialog puts there and which searches by itself: nothing
  // typed there is the card's.
  void nameTyped(const QString& text) override { setName(text); }
  void barcodeTyped(const QString& /*text*/) override {}
  void barcodeSubmitted(const QString& /*text*/) override {}
  void pluTyped(const QString& text) override { setPlu(text); }
  void priceTyped(const QString& text) override { setPrice(text); }
  void stockTyped(const QString& text) override { setStock(text); }
  void soldByPicked(bool byWeight) override { pickSoldBy(byWeight); }
  void productEdited(const ProductEdit& edit) override;
  // The card shows no online price bar.
  void onlineButtonPressed() override {}
  void closePressed() override { close(); }
  void savePressed() override { save(); }
  void showForm();

  PriceCheckProductInput _input;
  PriceCheckProductServices _services;
  PriceCheckProductHost& _host;
  std::optional<EditableProduct> _editable;
  std::optional<StagedEdit> _staged;
  bool _saving = false;
  bool _opening = false;
  bool _closed = false;
  std::optional<QString> _error;
  std::optional<StaffMember> _approver;
  QList<PluHolder> _holders;
  QList<Department> _departments;
  QList<TaxRate> _taxRates;
  QString _nameText;
  QString _priceText;
  QString _stockText;
  QString _pluText;
  ProductChecks _checks{*this};
  CheckButton* _checkButton = nullptr;
  ProductFormController* _form = nullptr;
  std::unique_ptr<CatalogueWatch> _departmentWatch;
  std::unique_ptr<CatalogueWatch> _taxRateWatch;
  // What earlier tries of the save wrote, so that a retry after a failure
  // part way writes none of it again: the category made for a staged new
  // category and the count recorded (the staged edit keeps what of the
  // product edit was written).
  std::optional<std::pair<NewCategory, QString>> _madeCategory;
  std::optional<std::int64_t> _countWritten;
  // A try of the save wrote a new price, which the open sale's lines take.
  bool _priceWritten = false;
};

// The card for the price check's found view, started: it reads whether the
// product may be edited here and watches what its choices need. `parent`
// owns it; the dialog keeps one card per product shown.
PriceCheckProduct* makePriceCheckProduct(PriceCheckProductInput input, PriceCheckProductServices services,
                                         PriceCheckProductHost& host, QObject* parent);
