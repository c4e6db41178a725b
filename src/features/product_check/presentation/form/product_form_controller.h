// The product form's own side: which list or menu is open, the category
// search and department filter, the ID check override chips, the PLU unlock
// and one scanner guard per number box. It decides every word, row and look
// of the form from the owner's view, runs each change through the owner's
// `ensure`, and reports what staff typed or chose to the owner. It saves
// nothing and keeps no copy of the product.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/product_check/domain/number_box_scan_guard.h"
#include "features/product_check/presentation/check_button.h"
#include "features/product_check/presentation/form/product_form_owner.h"
#include "features/product_check/presentation/form/product_form_view.h"

class ProductFormController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the form's owner")
  // The owner's view and the form's own state; one signal for both keeps the
  // bindings simple, since the owner rebuilds the whole view on any change.
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString chip READ chip NOTIFY changed)
  Q_PROPERTY(QString chipTone READ chipTone NOTIFY changed)
  Q_PROPERTY(bool notInTill READ notInTill NOTIFY changed)
  Q_PROPERTY(QString hint READ hint NOTIFY changed)
  Q_PROPERTY(QObject* check READ check NOTIFY changed)
  Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY changed)
  Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
  Q_PROPERTY(bool canClose READ canClose NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)

  Q_PROPERTY(QString barcode READ barcode NOTIFY changed)
  Q_PROPERTY(QString barcodeHint READ barcodeHint NOTIFY changed)
  Q_PROPERTY(bool barcodeReadOnly READ barcodeReadOnly NOTIFY changed)
  // The barcode pad's tall key: {label, tone}.
  Q_PROPERTY(QVariantMap barcodeKey READ barcodeKey NOTIFY changed)
  Q_PROPERTY(QString plu READ plu NOTIFY changed)
  Q_PROPERTY(bool pluReadOnly READ pluReadOnly NOTIFY changed)
  Q_PROPERTY(QString pluWarning READ pluWarning NOTIFY changed)
  Q_PROPERTY(bool canEditPlu READ canEditPlu NOTIFY changed)
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(QString nameHint READ nameHint NOTIFY changed)
  Q_PROPERTY(bool nameReadOnly READ nameReadOnly NOTIFY changed)
  // The name box asks the owner before it takes typing.
  Q_PROPERTY(bool nameGuarded READ nameGuarded NOTIFY changed)
  Q_PROPERTY(bool nameWarn READ nameWarn NOTIFY changed)
  Q_PROPERTY(bool nameApplied READ nameApplied NOTIFY changed)
  Q_PROPERTY(QString stock READ stock NOTIFY changed)
  Q_PROPERTY(QString stockSuffix READ stockSuffix NOTIFY changed)
  Q_PROPERTY(bool stockReadOnly READ stockReadOnly NOTIFY changed)
  Q_PROPERTY(bool stockDecimals READ stockDecimals NOTIFY changed)
  Q_PROPERTY(QString price READ price NOTIFY changed)
  Q_PROPERTY(QString priceLabel READ priceLabel NOTIFY changed)
  Q_PROPERTY(QString priceHint READ priceHint NOTIFY changed)
  Q_PROPERTY(QString priceSuffix READ priceSuffix NOTIFY changed)
  Q_PROPERTY(QString pricePrefix READ pricePrefix NOTIFY changed)
  Q_PROPERTY(bool priceReadOnly READ priceReadOnly NOTIFY changed)
  Q_PROPERTY(bool priceWarn READ priceWarn NOTIFY changed)
  Q_PROPERTY(bool priceWeighed READ priceWeighed NOTIFY changed)
  Q_PROPERTY(QString priceNote READ priceNote NOTIFY changed)
  Q_PROPERTY(QString packNote READ packNote NOTIFY changed)

  // "none", "department" or "category": the list open under the form.
  Q_PROPERTY(QString openList READ openList NOTIFY changed)
  // "none", "vat" or "sold": the drop-down menu open.
  Q_PROPERTY(QString openMenu READ openMenu NOTIFY changed)
  Q_PROPERTY(bool showDepartment READ showDepartment NOTIFY changed)
  // Each picker box: {text, placeholder, warn, applied, open}.
  Q_PROPERTY(QVariantMap departmentBox READ departmentBox NOTIFY changed)
  Q_PROPERTY(QVariantMap categoryBox READ categoryBox NOTIFY changed)
  Q_PROPERTY(QVariantMap vatBox READ vatBox NOTIFY changed)
  Q_PROPERTY(QVariantMap soldBox READ soldBox NOTIFY changed)
  // The ID check box: {first, second, open, applied}.
  Q_PROPERTY(QVariantMap idBox READ idBox NOTIFY changed)
  // Rows of the lists and menus: {id, key, label, trailing, current}.
  Q_PROPERTY(QVariantList departmentRows READ departmentRows NOTIFY changed)
  // Groups of the category list: {heading, rows}.
  Q_PROPERTY(QVariantList categoryGroups READ categoryGroups NOTIFY changed)
  Q_PROPERTY(QString categoryStrip READ categoryStrip NOTIFY changed)
  Q_PROPERTY(bool categoryFiltered READ categoryFiltered NOTIFY changed)
  Q_PROPERTY(QString categorySearch READ categorySearch NOTIFY changed)
  Q_PROPERTY(int listHeight READ listHeight NOTIFY changed)
  Q_PROPERTY(QVariantList vatRows READ vatRows NOTIFY changed)
  Q_PROPERTY(QVariantList soldRows READ soldRows NOTIFY changed)
  Q_PROPERTY(bool idPanelOpen READ idPanelOpen NOTIFY changed)
  Q_PROPERTY(QVariantList ageChips READ ageChips NOTIFY changed)
  // The online bar: {shown, noPrice, line1, line2, big, button, acts}.
  Q_PROPERTY(QVariantMap online READ online NOTIFY changed)

 public:
  static inline const QString kNoCategory = QStringLiteral("No category found. Check the spelling.");

  explicit ProductFormController(ProductFormOwner& owner, QObject* parent = nullptr);
  ~ProductFormController() override;

  // The owner's new view; the first one may open the category list.
  void setView(ProductFormView view);
  [[nodiscard]] const ProductFormView& view() const { return _view; }
  // The header's check key, owned by the owner; none shows no key.
  void setCheck(CheckButton* check);

  [[nodiscard]] QString title() const { return _view.title; }
  [[nodiscard]] QString chip() const { return _view.chip; }
  [[nodiscard]] QString chipTone() const;
  [[nodiscard]] bool notInTill() const { return _view.notInTill; }
  [[nodiscard]] QString hint() const { return _view.hint; }
  [[nodiscard]] QObject* check() const { return _check.data(); }
  [[nodiscard]] QString saveLabel() const { return _view.saveLabel; }
  [[nodiscard]] bool canSave() const { return _view.canSave; }
  [[nodiscard]] bool canClose() const { return _view.canClose; }
  [[nodiscard]] QString error() const { return _view.error; }

  [[nodiscard]] QString barcode() const { return _view.barcode; }
  [[nodiscard]] QString barcodeHint() const { return _view.barcodeHint; }
  [[nodiscard]] bool barcodeReadOnly() const { return _view.barcodeLocked; }
  [[nodiscard]] QVariantMap barcodeKey() const;
  [[nodiscard]] QString plu() const { return _view.plu; }
  [[nodiscard]] bool pluReadOnly() const;
  [[nodiscard]] QString pluWarning() const { return _view.pluWarning; }
  [[nodiscard]] bool canEditPlu() const;
  [[nodiscard]] QString name() const { return _view.name; }
  [[nodiscard]] QString nameHint() const;
  [[nodiscard]] bool nameReadOnly() const;
  [[nodiscard]] bool nameGuarded() const { return _view.nameGuarded; }
  [[nodiscard]] bool nameWarn() const { return _view.showMissing && _view.name.trimmed().isEmpty(); }
  [[nodiscard]] bool nameApplied() const { return _view.applied.contains(QStringLiteral("name")); }
  [[nodiscard]] QString stock() const { return _view.stock; }
  [[nodiscard]] SaleUnit unit() const;
  [[nodiscard]] QString stockSuffix() const;
  [[nodiscard]] bool stockReadOnly() const;
  [[nodiscard]] bool stockDecimals() const;
  [[nodiscard]] QString price() const { return _view.price; }
  [[nodiscard]] QString priceLabel() const { return _view.priceLabel; }
  [[nodiscard]] QString priceHint() const;
  [[nodiscard]] QString priceSuffix() const;
  [[nodiscard]] QString pricePrefix() const;
  [[nodiscard]] bool priceReadOnly() const;
  [[nodiscard]] bool priceWarn() const;
  [[nodiscard]] bool priceWeighed() const { return _view.per100g || _view.packPrice; }
  [[nodiscard]] QString priceNote() const { return _view.priceNote; }
  [[nodiscard]] QString packNote() const { return _view.packNote; }

  [[nodiscard]] QString openList() const;
  [[nodiscard]] QString openMenu() const;
  [[nodiscard]] bool showDepartment() const;
  [[nodiscard]] QVariantMap departmentBox() const;
  [[nodiscard]] QVariantMap categoryBox() const;
  [[nodiscard]] QVariantMap vatBox() const;
  [[nodiscard]] QVariantMap soldBox() const;
  [[nodiscard]] QVariantMap idBox() const;
  [[nodiscard]] QVariantList departmentRows() const;
  [[nodiscard]] QVariantList categoryGroups() const;
  [[nodiscard]] QString categoryStrip() const;
  [[nodiscard]] bool categoryFiltered() const { return _departmentFilter.has_value(); }
  [[nodiscard]] QString categorySearch() const { return _search; }
  [[nodiscard]] int listHeight() const { return _view.compact && _open == Open::category ? 214 : 300; }
  [[nodiscard]] QVariantList vatRows() const;
  [[nodiscard]] QVariantList soldRows() const;
  [[nodiscard]] bool idPanelOpen() const { return _idPanelOpen; }
  [[nodiscard]] QVariantList ageChips() const;
  [[nodiscard]] QVariantMap online() const;

  // Typing: each answers the text the box is to show.
  Q_INVOKABLE QString typeBarcode(const QString& text);
  Q_INVOKABLE QString typeName(const QString& text);
  Q_INVOKABLE QString typePlu(const QString& text);
  Q_INVOKABLE QString typeStock(const QString& text);
  Q_INVOKABLE QString typePrice(const QString& text);
  // The barcode's Enter, and its pad's tall key.
  Q_INVOKABLE void submitBarcode();
  Q_INVOKABLE void barcodePadKey();
  // A tap on a box ("pf-name", "pf-plu", "pf-stock", "pf-price"): a guarded
  // box asks `ensure` first, and loses the focus again on a no.
  Q_INVOKABLE void tapBox(const QString& key);
  // The "Next" keys of the PLU and stock count pads.
  Q_INVOKABLE void nextToPrice();
  Q_INVOKABLE void editPlu();

  // "department" or "category": open that list, or close it when open.
  Q_INVOKABLE void toggleList(const QString& list);
  Q_INVOKABLE void tapVat();
  Q_INVOKABLE void tapSoldBy();
  Q_INVOKABLE void tapIdCheck();
  Q_INVOKABLE void closeMenu();
  // A department row; "" for "All departments". Not guarded.
  Q_INVOKABLE void pickDepartment(const QString& departmentId);
  Q_INVOKABLE void showAllCategories();
  Q_INVOKABLE void searchCategories(const QString& text);
  Q_INVOKABLE void pickCategory(const QString& categoryId);
  Q_INVOKABLE void pickVat(const QString& code);
  Q_INVOKABLE void pickSoldBy(bool byWeight);
  // "rule", "none", "18", "decline09" or "16".
  Q_INVOKABLE void pickAge(const QString& kind);

  Q_INVOKABLE void pressOnline();
  Q_INVOKABLE void pressClose();
  Q_INVOKABLE void pressSave();

 signals:
  void changed();
  // The box with that key is to take the focus, select its text and open its keyboard.
  void focusAsked(const QString& key);
  // The box with that key opens its on-screen keyboard (in touch mode).
  void keyboardAsked(const QString& key);
  // The box with that key gives the focus up.
  void focusDropped(const QString& key);
  // The price is to be shown again in the other mode after this frame.
  void priceModeChanged();

 private:
  enum class Open { none, department, category };
  enum class Menu { none, vat, sold };

  // Runs `change` once `ensure` answers yes, when the form may change the
  // product and is still there by then.
  QCoro::Task<> guarded(std::function<void()> change);
  void toggle(Open list);
  [[nodiscard]] const Department* category() const;
  [[nodiscard]] const Department* departmentOfCategory() const;
  [[nodiscard]] std::optional<QString> currentScaleCode() const;
  // The product the ID check reads: its category's born-on ban shown when
  // the product follows its category and has no ban of its own.
  [[nodiscard]] Product idShown() const;
  [[nodiscard]] bool applied(const char* field) const;
  QString scanGuarded(const QString& key, const QString& text);

  ProductFormOwner& _owner;
  ProductFormView _view;
  bool _started = false;
  QPointer<CheckButton> _check;
  Open _open = Open::none;
  Menu _menu = Menu::none;
  std::optional<QString> _departmentFilter;
  bool _idPanelOpen = false;
  std::optional<QString> _pluEditCode;
  QString _search;
  QHash<QString, NumberBoxScanGuard> _guards;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
