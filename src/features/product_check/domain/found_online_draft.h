// A product being added from what a check found for a barcode the shop
// lacks: the found details, and over them every choice staff make (name,
// barcode, category, VAT, ID check, sold by, price, stock count, PLU). What
// staff have not chosen falls back to what was found. From it the forms read
// the product as it would be, the rows where the online details differ from
// the shop's choices, whether it may be saved, and the product written on the
// till when the cloud cannot be reached. A plain value owned by its form.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>

#include "features/product_check/domain/online_details.h"
#include "features/sale/domain/online_price.h"
#include "features/sale/domain/product_edit.h"
#include "features/sale/domain/tax_rate.h"
#include "keelson/catalogue/department.h"
#include "keelson/catalogue/product.h"

// The catalogue words of found details: "Online catalogue", "Community
// catalogue", else empty.
QString foundIn(const FoundOnline& found);

class FoundOnlineDraft {
 public:
  FoundOnlineDraft(QString barcode, FoundOnline found);

  // --- Staff's choices; none means as found ---
  std::optional<QString> category{};  // a shop category's id
  std::optional<VatChoice> vat{};
  std::optional<AgeRule> idCheck{};
  std::optional<bool> byWeight{};
  std::optional<std::int64_t> pricePence{};
  std::optional<std::int64_t> stockMilli{};  // none for 0 or nothing
  std::optional<QString> plu{};
  bool movePlu = false;  // the PLU is another product's, which gets a new one
  std::optional<QString> typedName{};
  std::optional<QString> typedBarcode{};

  [[nodiscard]] const QString& barcode() const { return _barcode; }
  [[nodiscard]] const FoundOnline& found() const { return _found; }

  // The product as it would be now; its barcode is the found code.
  [[nodiscard]] Product product() const;
  // The brand and name found, as the shop would show them.
  [[nodiscard]] QString startName() const;
  [[nodiscard]] QString shownName() const;
  [[nodiscard]] std::optional<QString> nameEdited() const;
  [[nodiscard]] std::optional<QString> barcodeEdited() const;
  // A typed name is not blank, and a typed barcode has the shape of one.
  [[nodiscard]] bool fieldsOk() const;
  // Staff chose or typed something that differs from what was found.
  [[nodiscard]] bool changed() const;
  [[nodiscard]] EditableProduct editing() const;
  [[nodiscard]] bool soldByWeight() const { return byWeight.value_or(_found.soldByWeight); }
  // A category chosen, or a category id or name found.
  [[nodiscard]] bool hasCategory() const;
  [[nodiscard]] std::optional<QString> categoryName(const QList<Department>& departments) const;

  // Takes the edit's price, category, VAT and ID check, each when it carries one.
  void keep(const ProductEdit& edit);
  // Stores the texts trimmed.
  void typed(const std::optional<QString>& barcode, const std::optional<QString>& name);
  // Sets staff's value of the detail aside so the found one counts, and back.
  void useOnline(OnlineDetail detail);
  void keepMine(OnlineDetail detail);
  [[nodiscard]] bool usesOnline(OnlineDetail detail) const { return _setAside.contains(detail); }
  // Copies every choice of a draft made from earlier details of the same code.
  void keepFrom(const FoundOnlineDraft& older);

  // The rows where staff's choice and the found details differ, each with
  // whether the online value is the one in use.
  [[nodiscard]] QList<OnlineDetailLine> detailLines(const QList<Department>& departments,
                                                   const QList<TaxRate>& rates) const;
  // The product to save on the till; none when no shop category fits.
  [[nodiscard]] std::optional<ProductDraft> offlineDraft(const QString& personId, const QList<Department>& departments,
                                                         const QString& newId, std::int64_t pricePence,
                                                         const QList<TaxRate>& rates) const;

 private:
  // Staff's own value of a detail while the found one is used.
  struct SetAside {
    std::optional<QString> text{};
    std::optional<VatChoice> vat{};
    std::optional<AgeRule> age{};
  };

  QString _barcode;
  FoundOnline _found;
  std::map<OnlineDetail, SetAside> _setAside;
};
