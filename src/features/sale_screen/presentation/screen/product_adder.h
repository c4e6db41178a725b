// Adding products to the sale: the one way a product reaches the basket from
// a scan, a key or a search, through its refusals, limits, ID check, price and
// weight in that order; selling a voided line again; and the ID checks asked
// again when a product check raised a product's age rules.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale/data/catalogue_repository.h"
#include "features/sale/domain/scanned_labels.h"
#include "features/sale/session/basket_notifier.h"
#include "features/sale/session/session_values.h"
#include "features/sale_screen/presentation/screen/product_box_text.h"
#include "features/sale_screen/presentation/screen/sale_id_checks.h"
#include "features/sale_screen/presentation/screen/sale_screen_services.h"
#include "features/sale_screen/presentation/screen/screen_feedback.h"

class ProductAdder : public QObject {
  Q_OBJECT

 public:
  // What came with the product: its scale label, a price keyed for it, the
  // reduced label it was scanned by.
  struct Request {
    std::optional<ScaleLabel> label{};
    std::optional<std::int64_t> price{};
    std::optional<ReducedLabel> reduction{};
    // The price was keyed in the product box before the key was pressed.
    bool keyedOnPad = false;
  };

  // The basket, the ID checks and the cash lines may be none (a screen with
  // nothing to sell to); the rest outlive the adder.
  struct Places {
    BasketNotifier* basket = nullptr;
    SaleIdChecks* idChecks = nullptr;
    // The paid ins and paid outs keyed on the sale.
    CashLines* cashLines = nullptr;
  };

  ProductAdder(Places places, const SaleSeller& seller, AddQuestions& questions, WeighedGoods& weighed,
               DayPrices& dayPrices, ProductBoxText& box, ScreenFeedback& screen, QObject* parent = nullptr);

  // Applies the refusals, limits and ID check, then asks the basket to add
  // the line; true when it was added.
  QCoro::Task<bool> addProduct(Product product, Request request);
  // Refuses selling while cashback stands alone on the sale, after saying why.
  bool refuseForCashbackSale();
  // Refuses selling while a paid in is being keyed on the sale, after saying why.
  bool refuseForCashLine();
  // Refuses a price keyed above the most a price may be, after saying so.
  bool refuseOverMostKeyed(std::int64_t pence);
  // The label of a cash movement other than a paid out on the sale, or none.
  [[nodiscard]] std::optional<QString> cashLineKeyed() const;
  // Sells a voided line again: as many as staff ask, at a price asked anew
  // when the voided line was still waiting for one.
  QCoro::Task<> sellAgain(QString lineId);
  // Runs a product check (`showCheck`, which may edit products on the sale)
  // and then checks ages again for products whose age rules were raised;
  // a refusal takes every line of that product off the sale.
  QCoro::Task<> productCheckOnSale(std::function<QCoro::Task<>()> showCheck);

 private:
  QCoro::Task<bool> _addChecked(Product product, Request request, const SaleIdChecks::Result& check, bool wastage);
  // Says why the basket refused a line, where the basket has not said so itself.
  void _tellNotAdded(AddOutcome outcome);
  [[nodiscard]] QString _staffId() const;

  Places _places;
  const SaleSeller& _seller;
  AddQuestions& _questions;
  WeighedGoods& _weighed;
  DayPrices& _dayPrices;
  ProductBoxText& _box;
  ScreenFeedback& _screen;
};

// Whether the product sells at a price of its own (above nothing).
[[nodiscard]] bool hasOwnPrice(const Product& product);
