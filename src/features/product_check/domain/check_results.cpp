/*
 * Turns the answers of outside product checks into a grid of columns and cells, and applies one
 * answer to a product form. ruleCells makes the VAT and ID check cells, which reach bothColumn
 * through ColumnInput; finished columns go to CheckBothResults::of, which picks the rows and
 * decides whether there is a grid at all. A cell holds its take as plain data, so no product
 * changes until takeAll runs against an AnswerForm. The set of shown rule rows belongs to the
 * caller, who must pass the same set on each rebuild for those rows to stay.
 */
#include "features/product_check/domain/check_results.h"

#include "features/product_check/domain/check_rules.h"
#include "features/product_check/domain/diagnostic_name.h"
#include "keelson/format/money.h"

namespace {

// The pointer leads into the given list, so it holds only while that list lives unchanged. Null
// means no id or no match.
const Department* departmentWithId(const QList<Department>& departments, const std::optional<QString>& id) {
  if (!id) return nullptr;
  for (const Department& department : departments) {
    if (department.id == *id) return &department;
  }
  return nullptr;
}

// Placeholders and values the product already has are no difference, so a column without a cell on
// this row never brings the row up.
bool differsIn(const QList<BothColumn>& columns, BothRow row) {
  for (const BothColumn& column : columns) {
    const std::optional<BothCell>& cell = column.cell(row);
    if (cell && cell->counts && !cell->used) return true;
  }
  return false;
}

}  // namespace

QString labelOf(BothRow row) {
  switch (row) {
    case BothRow::name:
      return QStringLiteral("Name");
    case BothRow::category:
      return QStringLiteral("Category");
    case BothRow::price:
      return QStringLiteral("Price");
    case BothRow::vat:
      return QStringLiteral("VAT");
    case BothRow::idCheck:
      return QStringLiteral("ID check");
  }
  return {};
}

QString keyOf(BothRow row) {
  switch (row) {
    case BothRow::name:
      return QStringLiteral("name");
    case BothRow::category:
      return QStringLiteral("category");
    case BothRow::price:
      return QStringLiteral("price");
    case BothRow::vat:
      return QStringLiteral("vat");
    case BothRow::idCheck:
      return QStringLiteral("idcheck");
  }
  return {};
}

QString diagnosticName(BothRow row) {
  // The key of this row is all lower case, unlike its enum member; for the other rows key and
  // member are spelled the same.
  const QString member = row == BothRow::idCheck ? QStringLiteral("idCheck") : keyOf(row);
  return diagnosticName(u"BothRow", member);
}

QString catalogueTitle(const QString& side) {
  if (side == kOnlineSide) return QStringLiteral("Online catalogue");
  if (side == kCommunitySide) return QStringLiteral("Community catalogue");
  return {};
}

// Needs the same row list the grid shows: a useful VAT cell on a hidden row must not light up "Use
// all". One cell is enough, and it must be real, new to the product, an improvement and tappable.
bool BothColumn::takesSomething(const QList<BothRow>& rows) const {
  if (busy || !takesAll) return false;
  for (const BothRow row : rows) {
    const std::optional<BothCell>& found = cell(row);
    if (found && found->counts && !found->used && found->worth && found->take) return true;
  }
  return false;
}

std::optional<CheckBothResults> CheckBothResults::of(QList<BothColumn> columns, std::set<BothRow>& shownRules,
                                                     std::optional<BothColumn> mine) {
  // Rules are only ever added to the caller's set. Once VAT has differed, its row stays after the
  // value is taken and the cell turns used.
  for (const BothRow rule : {BothRow::vat, BothRow::idCheck}) {
    if (differsIn(columns, rule)) shownRules.insert(rule);
  }
  QList<BothRow> rows{BothRow::name, BothRow::category, BothRow::price};
  for (const BothRow rule : {BothRow::vat, BothRow::idCheck}) {
    if (shownRules.count(rule)) rows << rule;
  }
  bool anyBusy = false;
  bool anyCell = false;
  for (const BothColumn& column : columns) {
    anyBusy = anyBusy || column.busy;
    for (const BothRow row : rows) anyCell = anyCell || column.cell(row).has_value();
  }
  // Only shown rows were searched for cells. A lone idle column whose single cell is a VAT rate
  // the product already has gives no grid, unless VAT was shown before.
  if (!anyBusy && !anyCell) return std::nullopt;
  // The shop's own column joins last, after the tests above, so it can neither bring up a rule row
  // nor keep an otherwise empty grid alive.
  if (mine) columns.prepend(std::move(*mine));
  return CheckBothResults{std::move(columns), std::move(rows)};
}

QString CheckBothResults::missing(BothRow row, const QString& side) {
  if (row == BothRow::price && side == kOnlineSide) return QStringLiteral("Online price not available");
  if (row == BothRow::price && side == kCommunitySide) return QStringLiteral("Community price not available");
  return labelOf(row) + QStringLiteral(" not available");
}

// Without details both cells stay empty. A product with no category yet (chosen false) never has
// its VAT or ID check marked as used, even when the values agree.
RuleCells ruleCells(const FoundOnline* details, const Product& product, const QList<Department>& departments,
                    const QList<TaxRate>& rates, bool chosen) {
  if (!details) return {};
  RuleCells cells;
  const Department* onlineCategory = departmentWithId(departments, details->categoryId);
  if (details->vatRate) {
    cells.vat = BothCell{.text = vatShort(onlineTax(*details, rates), *details->vatRate),
                         .used = chosen && detailUsed(product, *details, rates),
                         .take = TakeRule{BothRow::vat},
                         .counts = true,
                         .worth = true};
  }
  // A found category the shop knows gives a cell even without an age, which then reads "None".
  // With neither category nor age nothing is known, so there is no cell.
  if (onlineCategory || details->minAge) {
    // The ban is taken from the category only when its age equals the found one; with category 18
    // and found 16 the cell reads "16+".
    const bool bornBan = onlineCategory && onlineCategory->bornBan && onlineCategory->minAge == details->minAge;
    const std::optional<int> own = ownAge(product);
    // Only a higher age is worth taking, with no age counting as 0. Own 16 and found 18 is worth
    // it; own 18 and found 16 still shows as a difference, but "Use all" does not count it.
    cells.idCheck = BothCell{.text = ageText(details->minAge, bornBan),
                             .used = chosen && own == details->minAge,
                             .take = TakeRule{BothRow::idCheck},
                             .counts = true,
                             .worth = own.value_or(0) < details->minAge.value_or(0)};
  }
  return cells;
}

BothColumn bothColumn(const ColumnInput& input) {
  const std::optional<OnlinePrice>& answer = input.answer;
  // Borrowed from the answer inside input, so it is good for this call only. Null while there is
  // no answer or the answer has no details.
  const FoundOnline* details = answer ? answer->details.get() : nullptr;
  const std::optional<Department> shopCategory = shopCategoryFor(details, input.departments);
  QString nameShown;
  if (answer && answer->checkerName) {
    nameShown = *answer->checkerName;
  } else if (details) {
    nameShown = details->name.trimmed();
  }
  const QString categoryShown = details ? details->categoryName.value_or(QString()).trimmed() : QString();
  std::int64_t priceShown = 0;
  // This flag guards the reading of rrpPence here and the price cell below, so a product that
  // wants no price never gets one.
  const bool pricedHere = answer && answer->hasRatedPrice() && input.priceWanted;
  if (pricedHere) priceShown = *answer->rrpPence;

  BothColumn column;
  column.side = input.side;
  column.title = catalogueTitle(input.side);
  column.busy = input.busy;

  std::optional<BothCell>& name = column.cells[static_cast<int>(BothRow::name)];
  if (answer && !nameShown.isEmpty()) {
    // Names are compared by key, so case, spaces and punctuation make no difference: "Oat Milk 1L"
    // and "oat-milk 1l" are the same name.
    const QString ours = nameKey(input.ourName);
    // A community checker's name is compared as given, never with the found brand and name.
    const bool used =
        ours == nameKey(nameShown) || (!answer->checkerName && details && ours == nameKey(onlineName(*details)));
    std::optional<CellTake> take;
    if (input.canUse) take = TakeName{nameShown};
    name = BothCell{.text = nameShown, .used = used, .take = std::move(take), .counts = true, .worth = true};
  } else if (answer && !answer->knowsProduct() && !answer->source) {
    // The placeholder does not count, so it is never taken, yet it is a cell and so keeps the grid
    // on screen.
    name = BothCell{.text = QStringLiteral("Not found"), .used = false, .take = {}, .counts = false, .worth = true};
  }

  std::optional<BothCell>& category = column.cells[static_cast<int>(BothRow::category)];
  // A found category with an id is the cloud's own, so it is never made anew.
  const bool ownCategory = shopCategory || !input.offersNewCategory || (details && details->categoryId);
  // Covers a category the shop has, and one it lacks but cannot add here. The second is shown for
  // information and has no take.
  if (!categoryShown.isEmpty() && ownCategory) {
    std::optional<CellTake> take;
    if (input.canUse && shopCategory) take = TakeCategory{*shopCategory};
    category = BothCell{.text = categoryShown,
                        .used = shopCategory && shopCategory->id == input.ourCategoryId,
                        .take = std::move(take),
                        .counts = true,
                        .worth = true};
  } else if (!categoryShown.isEmpty()) {
    std::optional<CellTake> take;
    // A new category has no Department to hand over yet, so the take names the row and leaves the
    // making to the form.
    if (input.canUse) take = TakeRule{BothRow::category};
    category = BothCell{.text = categoryShown + QStringLiteral(" · new category"),
                        .used = input.newCategoryUsed,
                        .take = std::move(take),
                        .counts = true,
                        .worth = true};
  }

  std::optional<BothCell>& price = column.cells[static_cast<int>(BothRow::price)];
  if (pricedHere) {
    std::optional<CellTake> take;
    if (input.canUse) take = TakePrice{priceShown};
    // An unset price of ours never equals the found one, so the cell is then unused. With 250 on
    // both sides it is used.
    price = BothCell{.text = formatPence(priceShown),
                     .used = input.ourPence == priceShown,
                     .take = std::move(take),
                     .counts = true,
                     .worth = true};
  } else if (input.priceWanted && answer) {
    price = BothCell{.text = CheckBothResults::missing(BothRow::price, input.side),
                     .used = false,
                     .take = {},
                     .counts = false,
                     .worth = true};
  }

  // The rule cells were made beforehand and are copied in. The take is removed from the copy when
  // the column may not be used, since ruleCells sets it regardless.
  for (const auto& [row, rule] :
       {std::pair{BothRow::vat, &input.rules.vat}, std::pair{BothRow::idCheck, &input.rules.idCheck}}) {
    std::optional<BothCell>& cell = column.cells[static_cast<int>(row)];
    cell = *rule;
    if (cell && !input.canUse) cell->take.reset();
  }
  // A busy column can have this set as well; takesSomething checks busy separately.
  column.takesAll = input.canUse && answer && answer->knowsProduct();
  return column;
}

// The order matters: the category goes first because it can bring its own VAT and ID check, which
// the later steps then correct. The form is read again before each edit, so that every edit builds
// on what the previous one left.
void takeAll(const OnlinePrice& answer, const QList<Department>& departments, const QList<TaxRate>& rates,
             AnswerForm& form, TakesPrice price) {
  QString name;
  if (answer.checkerName) {
    name = *answer.checkerName;
  } else if (answer.details) {
    name = answer.details->name.trimmed();
  }
  if (!name.isEmpty()) form.setName(name);

  if (const FoundOnline* details = answer.details.get()) {
    // Taken before the category changes, as the only record of the ID check the product came with.
    const EditableProduct before = form.editing();
    // A category the shop lacks is skipped here and not created, so the product keeps its own.
    if (const std::optional<Department> category = shopCategoryFor(details, departments); category) {
      form.setCategory(*category);
    }
    if (details->vatRate) {
      if (const std::optional<ProductEdit> edit = vatFrom(*details, form.editing(), departments, rates)) {
        form.keep(*edit);
      }
    }
    const int ageBefore = ownAge(before.product).value_or(0);
    // Found ages that are equal or lower are ignored. With 16 before and 18 found the edit is
    // made; with 18 before and 16 found it is not.
    if (ageBefore < details->minAge.value_or(0)) {
      if (const std::optional<ProductEdit> edit = idCheckFrom(*details, form.editing(), departments)) {
        form.keep(*edit);
      }
    }
    // A new category may ask for less than the product did: keep what it had.
    const EditableProduct now = form.editing();
    // Say the product asked for 18 and its new category brought 16: 16 is below 18, so the age of
    // 18 and the earlier ban are put back.
    if (ownAge(now.product).value_or(0) < ageBefore) {
      const Department* category = departmentWithId(departments, now.product.departmentId);
      if (const std::optional<ProductEdit> edit =
              idCheckChoice(now, ownAge(before.product), category, before.product.bornBan)) {
        form.keep(*edit);
      }
    }
  }

  if (answer.hasRatedPrice() && price == TakesPrice::yes) form.setPrice(*answer.rrpPence);
}
