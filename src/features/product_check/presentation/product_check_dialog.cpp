/*
 * Runs the check of a code the till does not know: it looks the code up, lets staff complete a
 * draft product, and ends with a product to sell or with nothing. Answers from the resolver's
 * stream, staff's typing and values taken from online checks meet in _draft, _nameText and
 * _priceText; stateChanged and textsChanged then rebuild the form from that state. The flags
 * _approving, _saving and _finished keep steps from overlapping, and finish is the one way out.
 * Coroutines outlive the calls that begin them, so each tests its QPointer after a wait before it
 * touches a member. showProductCheck opens the dialog, starts the look-up and waits for closed.
 */
#include "features/product_check/presentation/product_check_dialog.h"

#include <QPointer>
#include <QQuickItem>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

#include "features/product_check/domain/check_rules.h"
#include "features/product_check/domain/diagnostic_name.h"
#include "features/product_check/domain/product_form_rules.h"
#include "features/product_check/presentation/new_product_results.h"
#include "features/sale/data/time_limit.h"
#include "features/sale/domain/catalogue_exception.h"
#include "features/sale/domain/scanned_labels.h"
#include "features/stock/domain/count_line.h"
#include "keelson/catalogue/sale_unit.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/ids.h"
#include "keelson/platform/clock.h"
#include "keelson/widgets/dialog_opening.h"
#include "keelson/widgets/touch/touch_input_controller.h"

#include <qcoro/qcorosignal.h>

namespace {

// Accepts 8 to 14 digits and nothing else, so a PLU of 5 digits is refused. Trim first: $ would
// also match before a closing line break.
bool barcodeShaped(const QString& text) {
  static const QRegularExpression shape(QStringLiteral("^\\d{8,14}$"));
  return shape.match(text).hasMatch();
}

// Drops signs, spaces and separators, so "£1.30" gives "130". The test below 128 is needed because
// isDigit also accepts digits of other scripts.
QString digitsOf(const QString& text) {
  QString digits;
  for (const QChar c : text) {
    if (c.isDigit() && c.unicode() < 128) digits += c;
  }
  return digits;
}

// A blank draft for a code while its look-up runs: nothing found, VAT
// following the category.
FoundOnlineDraft blankDraft(const QString& code) { return FoundOnlineDraft(code, FoundOnline{}); }

}  // namespace

QString diagnosticName(Missed missed) {
  return diagnosticName(u"_Missed", missed == Missed::nobody ? u"nobody" : u"noAnswer");
}

// The form's fields as "Use all" fills them.
class ProductCheckDialogState::AnswerFields final : public AnswerForm {
 public:
  explicit AnswerFields(ProductCheckDialogState& form) : _form(form) {}
  // Reads the draft without testing for one, so an AnswerFields may only be used while a draft
  // exists; takeAll returns early when there is none.
  [[nodiscard]] EditableProduct editing() const override { return _form._draft->editing(); }
  void keep(const ProductEdit& edit) override { _form._draft->keep(edit); }
  void setCategory(const Department& category) override { _form.setCategory(category); }
  void setName(const QString& name) override { _form.setName(name); }
  // Unlike the name and category setters, takePrice emits the change signals itself and marks the
  // price as typed.
  void setPrice(std::int64_t pence) override { _form.takePrice(pence); }

 private:
  ProductCheckDialogState& _form;
};

// The barcode is trimmed and rid of its add-on before anything uses it, and the code box starts
// with the same text. An empty code is allowed: start then makes no draft and the dialog waits for
// barcodeEntered.
ProductCheckDialogState::ProductCheckDialogState(QString code, ProductCheckServices services, QObject* parent)
    : QObject(parent), _services(services), _barcode(withoutAddOn(code.trimmed())), _codeText(_barcode) {
  // Both watches are set up before stateChanged is connected to showForm. A list delivered at once
  // therefore cannot reach showForm while _checkButton and _form are still unset.
  _departmentWatch = _services.catalogue.watchDepartments([this](const QList<Department>& list) {
    _departments = list;
    emit stateChanged();
  });
  _taxRateWatch = _services.catalogue.watchTaxRates([this](const QList<TaxRate>& list) {
    _taxRates = list;
    emit stateChanged();
  });
  _save = new FoundProductSave(
      FoundProductSaveServices{_services.catalogue, _services.shared, _services.stock, *this}, this);
  _pluBox = new NewPluBox(this);
  connect(_pluBox, &NewPluBox::changed, this, [this] {
    emit textsChanged();
    emit stateChanged();
  });
  _checkButton = new CheckButton(_services.defaultCheck.get(), *this, this);
  _form = new ProductFormController(*this, this);
  // The form shows whatever changed; it keeps nothing of its own.
  connect(this, &ProductCheckDialogState::stateChanged, this, &ProductCheckDialogState::showForm);
  connect(this, &ProductCheckDialogState::textsChanged, this, &ProductCheckDialogState::showForm);
  // Signals emitted earlier in the constructor reached no form, so the first view is pushed by
  // hand.
  showForm();
}

// lookUp reads through _stream, a member of this object, so the look-up has to end with the
// dialog.
ProductCheckDialogState::~ProductCheckDialogState() {
  _stream.cancel();
  _pluBox->dispose();
}

// --- What the form shows ---

std::optional<std::int64_t> ProductCheckDialogState::price() const {
  // The box text always stands for pence once its separators are gone: "1.30" reads as 130. An
  // empty box, zero or a number too large for 64 bits counts as no price, which blocks saving.
  const QString digits = digitsOf(_priceText);
  if (digits.isEmpty()) return std::nullopt;
  bool ok = false;
  const std::int64_t pence = digits.toLongLong(&ok);
  if (!ok || pence < 1) return std::nullopt;
  return pence;
}

// Having no draft counts as lacking a category, so callers that need a category are refused in
// both cases.
bool ProductCheckDialogState::needsCategory() const { return !_draft || !_draft->hasCategory(); }

// Goods sold by weight are never checked online. A barcode edited on the form is judged in place
// of the one first looked up.
bool ProductCheckDialogState::onlineOk() const {
  if (!_services.onlineChecksOn || !_draft || _draft->soldByWeight()) return false;
  const std::optional<QString> edited = _draft->barcodeEdited();
  return canCheckOnline(edited ? edited : std::optional(_barcode));
}

// The first match wins: a product that is already ours, then a check staff ran, then what the
// look-up found, and only then the waiting and failure words. Changing the order would let an old
// miss hide a newer find.
QString ProductCheckDialogState::chip() const {
  if (_ours) return kAlreadyOurs;
  if (const std::optional<QString> checked = _checks.chip()) return *checked;
  if (_draft && !_draft->found().name.isEmpty()) return foundIn(_draft->found());
  if (waiting()) return QStringLiteral("Checking…");
  if (_missed == Missed::noAnswer || _cantCheckNow) return QStringLiteral("Can’t check right now");
  if (_missed == Missed::nobody && onlineOk()) return QStringLiteral("Not found online");
  return {};
}

// A check run by staff decides the tone before the look-up does, as in chip: neutral while it is
// busy, good on a find, warn when it ended without one.
QString ProductCheckDialogState::chipTone() const {
  if (_checks.source()) {
    if (_checks.found()) return QStringLiteral("good");
    return _checks.busy() ? QStringLiteral("neutral") : QStringLiteral("warn");
  }
  if (_draft && !_draft->found().name.isEmpty()) return QStringLiteral("good");
  if (waiting()) return QStringLiteral("neutral");
  return QStringLiteral("warn");
}

// Names one gap at a time, in the order name, category, price. It stays silent while the look-up
// runs, since an answer may still fill those gaps.
QString ProductCheckDialogState::hint() const {
  if (waiting() || !_draft) return {};
  if (_draft->shownName().isEmpty()) return QStringLiteral("Enter the name");
  if (needsCategory()) return QStringLiteral("Choose a category");
  if (!price()) return QStringLiteral("Enter the price");
  return {};
}

QString ProductCheckDialogState::pluWarning() const {
  if (!_draft) return {};
  // Where the cloud adds the product it may give the holder a new PLU.
  const bool mayMove = _answered || waiting();
  return _pluBox->warning(PluChoice{_draft->plu, _draft->movePlu}, mayMove).value_or(QString());
}

// Must agree with the tests in addToSale, which checks again for itself. A product that is already
// ours can be sold whatever the form holds, because nothing is written for it.
bool ProductCheckDialogState::canSave() const {
  if (_finished || _saving || _approving) return false;
  if (_ours) return true;
  if (!_draft || needsCategory() || _draft->shownName().isEmpty() || !_draft->fieldsOk() || waiting()) return false;
  if (!price()) return false;
  // Taking a PLU from its holder is left to the cloud, so a clashing PLU blocks saving until the
  // look-up has given an answer.
  return _answered || !_draft->movePlu;
}

QString ProductCheckDialogState::saveLabel() const {
  return _saving ? QStringLiteral("Saving…") : QStringLiteral("Save and close");
}

// --- Staff's changes ---

void ProductCheckDialogState::setCodeText(const QString& typed) {
  // Every barcode box keeps digits only, cut at the longest barcode.
  const QString text = barcodeFormatted(typed);
  // Compared after formatting, so a keystroke that barcodeFormatted removes causes no signals.
  if (_codeText == text) return;
  _codeText = text;
  // Only the draft and the box take the edit. _barcode keeps the code that was looked up, so a
  // running look-up still recognises its answers; checkCode picks the edited one.
  if (_draft) _draft->typed(text, std::nullopt);
  // Answers about another code than the one now on the form are dropped.
  _checks.barcodeIs(checkCode());
  emit textsChanged();
  emit stateChanged();
}

// The equality test stops a view that writes the same text back from setting off another round of
// signals.
void ProductCheckDialogState::setNameText(const QString& text) {
  if (_nameText == text) return;
  _nameText = text;
  if (_draft) _draft->typed(std::nullopt, text);
  emit textsChanged();
  emit stateChanged();
}

void ProductCheckDialogState::setPriceText(const QString& text) {
  // The box keeps digits with two implied decimals, as a till keys money:
  // "1", "13", "130" read 0.01, 0.13, 1.30. More than six digits are refused.
  QString digits = digitsOf(text);
  while (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
  // The loop above leaves one zero of "000", and that is cleared here, so zeros alone show an
  // empty box rather than 0.00.
  if (digits == QStringLiteral("0")) digits.clear();
  // A seventh digit leaves the former text standing, which makes 9999.99 the highest price that
  // can be keyed.
  const QString shown = digits.size() > 6 ? _priceText : digits.isEmpty() ? QString() : moneyFromDigits(digits);
  _priceText = shown;
  // Set even when staff empty the box or a digit is refused, so that takeFound no longer puts a
  // suggested price there.
  _priceTyped = true;
  emit textsChanged();
  emit stateChanged();
}

void ProductCheckDialogState::setStockText(const QString& text) {
  if (_stockText == text) return;
  _stockText = text;
  if (_draft) {
    const std::optional<std::int64_t> milli = keyedMilli(text);
    // Text that gives no number and a zero are both stored as no stock figure, though the box
    // keeps what was typed.
    _draft->stockMilli = milli && *milli != 0 ? milli : std::nullopt;
  }
  emit textsChanged();
}

// The draft's choice is copied out, worked on by the PLU box and written back. A clash with a
// holder becomes movePlu, which canSave and addToSale then test. Without a draft the box still
// takes the text but the choice is dropped.
void ProductCheckDialogState::setPluText(const QString& text) {
  if (_pluBox->text() == text) return;
  PluChoice choice = _draft ? PluChoice{_draft->plu, _draft->movePlu} : PluChoice{};
  _pluBox->typed(choice, text);
  if (_draft) {
    _draft->plu = choice.plu;
    _draft->movePlu = choice.clash;
  }
  emit textsChanged();
  emit stateChanged();
}

// The stock figure is cleared in both the draft and the box, since a count of pieces does not hold
// as a weight, nor the reverse. The price digits stay and formView shows them in the other format.
void ProductCheckDialogState::pickSoldBy(bool weighed) {
  if (!_draft || _draft->soldByWeight() == weighed) return;
  _draft->byWeight = weighed;
  _draft->stockMilli.reset();
  _stockText.clear();
  emit textsChanged();
  emit stateChanged();
}

void ProductCheckDialogState::keep(const ProductEdit& edit) {
  if (!_draft) return;
  _draft->keep(edit);
  emit stateChanged();
}

// Gives true when staff may change the product. The approver is remembered, so later changes in
// the same check do not ask again. While one approval is open a second call gives false instead of
// asking twice.
QCoro::Task<bool> ProductCheckDialogState::ensure() {
  if (!_draft || _saving || _finished) co_return false;
  if (_approver) co_return true;
  if (_approving) co_return false;
  QPointer<ProductCheckDialogState> self(this);
  ProductCheckHost& host = _services.host;
  _approving = true;
  emit stateChanged();
  std::optional<StaffMember> person;
  // The exception is only stored in the catch block, so that the test for self comes before any
  // member is written.
  std::exception_ptr failure;
  try {
    auto asking = host.approveQuickAdd();
    person = co_await asking;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return false;
  _approving = false;
  if (failure) {
    _prompt = describeError(failure, currentStack(), QStringLiteral("change a product on product check"));
  } else if (person) {
    _approver = person;
  }
  emit stateChanged();
  // The dialog can be closed while the approval is open; an approval that arrives after that must
  // not lead to a change.
  co_return person.has_value() && !_finished;
}

// --- Steps ---

QCoro::Task<> ProductCheckDialogState::start() {
  // Starts the look-up and the loading of the PLUs side by side. The look-up is not awaited: its
  // task runs on by itself, so a slow answer does not hold up the PLU box.
  QPointer<ProductCheckDialogState> self(this);
  if (!_barcode.isEmpty()) {
    _draft = blankDraft(_barcode);
    emit stateChanged();
    auto looking = lookUp();
  }
  auto loading = _pluBox->load(_services.catalogue);
  co_await loading;
  if (!self || _finished) co_return;
  // Redraws the form because the PLU warning can differ now that the box has loaded.
  emit stateChanged();
}

void ProductCheckDialogState::enterBarcode(const QString& text) { auto entering = barcodeEntered(text); }

// Tries the shop's own catalogue before any look-up. A product found there ends the check at once,
// one that is not for sale only shows its words, and anything else restarts the check under the
// new code.
QCoro::Task<> ProductCheckDialogState::barcodeEntered(QString text) {
  const QString code = text.trimmed();
  if (!barcodeShaped(code) || _finished) co_return;
  QPointer<ProductCheckDialogState> self(this);
  CatalogueRepository& catalogue = _services.catalogue;
  std::optional<ProductCheckSell> sell;
  std::optional<QString> notForSale;
  bool failed = false;
  try {
    auto finding = findScanned(catalogue, code);
    const ScannedProduct scanned = co_await finding;
    if (scanned.product) {
      std::int64_t pack = 1;
      try {
        auto sizing = catalogue.packSize(scanned.code);
        pack = co_await sizing;
      } catch (...) {
        // A pack size that cannot be read must not stop the sale, so the product is sold as a
        // single.
        pack = 1;
      }
      sell = ProductCheckSell{*scanned.product, std::max<std::int64_t>(pack, 1)};
    } else {
      auto naming = catalogue.notForSaleName(code);
      notForSale = co_await naming;
    }
  } catch (...) {
    // A failed read is reported and the code is then treated as unknown, so the online look-up
    // still gets its turn.
    failed = true;
    reportError(std::current_exception(), currentStack(), QStringLiteral("product check own products"));
  }
  if (!self || _finished) co_return;
  if (sell) {
    finish(std::move(sell));
    co_return;
  }
  if (notForSale && !failed) {
    // Only the code box is emptied; _barcode and the draft stay as they were before this entry.
    _codeText.clear();
    _prompt = notForSaleWords(*notForSale);
    emit textsChanged();
    emit stateChanged();
    co_return;
  }
  _prompt.reset();
  // From here a look-up begun for a different code sees that _barcode no longer equals its own
  // copy and drops its answer. Everything the former code set has to be reset before lookUp runs.
  _barcode = code;
  _codeText = code;
  _draft = blankDraft(code);
  _answered = false;
  _fromOnline = false;
  _missed.reset();
  _ours.reset();
  _cantCheckNow = false;
  _checks.reset();
  emit textsChanged();
  emit stateChanged();
  auto looking = lookUp();
}

// Takes answers one after another, since the stream can give several for one code, a later one
// building on an earlier one. It ends when the stream does, when the product is ours and nothing
// covers the check, on a failure, or when the dialog has moved on.
QCoro::Task<> ProductCheckDialogState::lookUp() {
  QPointer<ProductCheckDialogState> self(this);
  // Kept as a copy, because _barcode may change during each wait and the comparison shows whether
  // the answer still belongs here.
  const QString asked = _barcode;
  _stream.cancel();
  _stream = _services.resolver.resolve(asked);
  // The stream stays with the dialog: reading goes through it so that a
  // newer look-up or the dialog's end cancels this one.
  AnswerStream<FillIn>* stream = &_stream;
  for (;;) {
    std::optional<FillIn> answer;
    try {
      auto next = stream->next();
      answer = co_await next;
    } catch (...) {
      reportError(std::current_exception(), currentStack(), QStringLiteral("product not found fill-in"));
      if (!self || _finished || _barcode != asked) co_return;
      // A failure after a first answer leaves that answer on the form; it counts as a miss only
      // when nothing came before it.
      if (!_answered) _missed = Missed::noAnswer;
      emit stateChanged();
      told();
      co_return;
    }
    if (!answer) co_return;
    if (!self || _finished || _barcode != asked) {
      if (self) stream->cancel();
      co_return;
    }
    if (const auto* ours = std::get_if<FillInOurs>(&*answer)) {
      ProductCheckSell sell{ours->product, std::max<std::int64_t>(ours->packQty, 1)};
      if (!_services.host.covered()) {
        // The outcome is told before finish, so the host hears it before closed is emitted.
        told();
        finish(std::move(sell));
        co_return;
      }
      // An approval lies over the check: it stays open and Save sells ours.
      _ours = std::move(sell);
      emit stateChanged();
      continue;
    }
    if (const auto* online = std::get_if<FillInOnline>(&*answer)) {
      // The second argument records that an online answer was seen; without it priceBarShown keeps
      // the online price bar hidden.
      takeFound(online->found, true);
      continue;
    }
    if (const auto* local = std::get_if<FillInLocal>(&*answer)) {
      takeFound(local->found, false);
      continue;
    }
    const auto& nothing = std::get<FillInNothing>(*answer);
    if (_answered) {
      // With something already found, an empty answer does not undo it. It only records whether
      // the source failed to reply.
      _cantCheckNow = nothing.unanswered;
    } else {
      _missed = nothing.unanswered ? Missed::noAnswer : Missed::nobody;
    }
    emit stateChanged();
    if (!_answered) told();
  }
}

// Builds a new draft from the answer and carries over what the present draft holds, so that
// staff's work survives each answer. The old draft may be replaced only after keepFrom has read
// it.
void ProductCheckDialogState::takeFound(const FoundOnline& found, bool online) {
  FoundOnlineDraft next(_barcode, found);
  if (_draft) next.keepFrom(*_draft);
  // The name box follows the answer only while staff have typed no name; an emptied name counts as
  // not typed.
  if (!next.typedName || next.typedName->isEmpty()) {
    _nameText = next.startName();
  }
  const std::optional<std::int64_t> suggested = found.startPence();
  // A suggested price fills the box only before staff have touched it, and only if takenPriceText
  // can show it.
  if (!_priceTyped && suggested) {
    if (const std::optional<QString> text = takenPriceText(*suggested)) _priceText = *text;
  }
  _draft = std::move(next);
  _answered = true;
  _missed.reset();
  // Set but not cleared here, so a local answer that follows an online one keeps the price bar.
  if (online) _fromOnline = true;
  emit textsChanged();
  emit stateChanged();
  told();
}

// The host hears of an outcome once per dialog. Entering another barcode does not reset this.
void ProductCheckDialogState::told() {
  if (_told) return;
  _told = true;
  _services.host.outcomeShown();
}

// Collects the keystrokes of a scanner that types like a keyboard. Keys in a text box, repeats,
// key releases and keys meant for another route are left alone. Returns whether the buffer took
// the key.
bool ProductCheckDialogState::onKey(const CheckKey& key) {
  if (_finished || !key.down || key.repeat || !key.routeCurrent || key.inTextBox) return false;
  const WedgeBuffer::Result result = _wedge.key(clockSeam().pcNow(), key.character, key.enter);
  if (result.scan) {
    const QString code = withoutAddOn(result.scan->trimmed());
    // Scanning the same item again is swallowed, as it is already being checked. Any other scan
    // goes to the host as read, with its add-on if it had one.
    if (code != _barcode) _services.host.scanBehind(*result.scan);
  }
  return result.taken;
}

// The first call decides the result and later ones do nothing. The flag and result are set before
// the signals, so whoever wakes on closed reads the final values.
void ProductCheckDialogState::finish(std::optional<ProductCheckSell> sell) {
  if (_finished) return;
  _finished = true;
  _stream.cancel();
  _result = std::move(sell);
  emit stateChanged();
  emit closed();
}

// Refused during a save, so a product cannot be written while the check reports none. Closing
// during an approval is allowed; the waiting coroutines test _finished afterwards.
void ProductCheckDialogState::close() {
  if (_saving) return;
  finish(std::nullopt);
}

// A product found to be ours while an approval covered the check is sold as it is and nothing is
// added. Otherwise addToSale runs on after this returns.
void ProductCheckDialogState::save() {
  if (_ours && !_finished && !_saving && !_approving) {
    finish(_ours);
    return;
  }
  auto adding = addToSale();
}

// The signed-in person and the price are read before the first wait, so the save uses them as they
// were when the button was pressed.
QCoro::Task<> ProductCheckDialogState::addToSale() {
  const std::optional<StaffMember> signedIn = _services.host.signedIn();
  const std::optional<std::int64_t> pence = price();
  if (!_draft || needsCategory() || !_draft->fieldsOk() || _draft->shownName().isEmpty() || !pence || !signedIn ||
      _saving || _approving || _finished || waiting()) {
    co_return;
  }
  if (!_answered && _draft->movePlu) co_return;
  QPointer<ProductCheckDialogState> self(this);
  ProductCheckHost& host = _services.host;

  // Adding a product is a quick add whoever acts: the signed-in person acts
  // only when they may add products, even when nothing found was changed.
  std::optional<StaffMember> actor = _approver;
  if (!actor) {
    _approving = true;
    emit stateChanged();
    std::exception_ptr failure;
    try {
      auto asking = host.approveQuickAdd();
      actor = co_await asking;
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return;
    _approving = false;
    if (failure) _prompt = describeError(failure, currentStack(), QStringLiteral("change a product on product check"));
    // A refused, cancelled or failed approval leaves the form open with its contents, ready for
    // another try.
    if (!actor || _finished) {
      emit stateChanged();
      co_return;
    }
    // Another person's approval is remembered for the rest of the check. The signed-in person's
    // own is not stored here, so a further save asks again.
    if (actor->id != signedIn->id) _approver = actor;
  }
  _saving = true;
  _prompt.reset();
  emit stateChanged();

  std::optional<FoundProductSaved> saved;
  std::exception_ptr failure;
  try {
    // The PLU the box shows is the one saved, checked against the holders
    // as they are now; only the cloud may move it from its holder.
    auto checking = _pluBox->recheck(_services.catalogue, PluChoice{_draft->plu, _draft->movePlu}, _answered);
    const PluSave plu = co_await checking;
    if (!self) co_return;
    // Thrown into the catch below, so that a taken PLU reaches staff by the same path as a failed
    // save.
    if (plu.refusal) throw CatalogueException(FoundProductSave::kPluTaken);
    // Works on a copy, so that a save that fails leaves the form's own draft and PLU choice as
    // staff set them.
    FoundOnlineDraft draft = *_draft;
    draft.plu = plu.plu;
    draft.movePlu = plu.move;
    // Carries both people: the one who approved and the one signed in, who may be the same. It
    // goes through the cloud only if the look-up gave an answer.
    FoundProductAdd request{.draft = std::move(draft),
                            .code = _barcode,
                            .approver = *actor,
                            .staffId = signedIn->id,
                            .pricePence = *pence,
                            .throughCloud = _answered,
                            .departments = _departments,
                            .taxRates = _taxRates,
                            .journalPhrase = QStringLiteral("journal a product added from product check")};
    auto saving = _save->save(std::move(request));
    saved = co_await saving;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    _prompt = describeError(failure, currentStack(), QStringLiteral("add product from product check"), kNotSaved);
  } else if (saved) {
    finish(ProductCheckSell{saved->added.product, std::max<std::int64_t>(saved->added.packQty, 1)});
  }
  // Reached with the dialog still open after a failure or when nothing came back; releasing
  // _saving lets staff correct the form and try again.
  if (!_finished) {
    _saving = false;
    emit stateChanged();
  }
}

// --- Checks and what staff take from them ---

QString ProductCheckDialogState::checkCode() const {
  // The code that checks use: the one edited on the form if there is one, otherwise the one looked
  // up.
  const std::optional<QString> edited = _draft ? _draft->barcodeEdited() : std::nullopt;
  return edited ? *edited : _barcode;
}

std::optional<CheckBothResults> ProductCheckDialogState::panel() const {
  if (!_draft) return std::nullopt;
  auto& checks = const_cast<ProductChecks&>(_checks);
  return newProductResults(checks, *_draft, price(), _departments, _taxRates);
}

QVariantMap ProductCheckDialogState::results() const { return resultsForView(panel()); }

void ProductCheckDialogState::check(const QString& source) {
  // A name that matches no source is ignored.
  if (const std::optional<CheckSource> named = checkSourceNamed(source)) auto checking = runCheck(*named);
}

QCoro::Task<> ProductCheckDialogState::runCheck(CheckSource source) {
  if (!_draft || !onlineOk() || _checks.busy() || _saving || _finished) co_return;
  QPointer<ProductCheckDialogState> self(this);
  _prompt.reset();
  emit stateChanged();
  auto checking = _checks.run(source, checkCode());
  const bool answered = co_await checking;
  // A false result means no side answered, and only then are the failure words shown.
  if (!self || _finished || answered) co_return;
  _prompt = ProductChecks::kAllFailedWords;
  emit stateChanged();
}

AnswerStream<OnlinePrice> ProductCheckDialogState::openSide(const QString& side, const QString& code) {
  return side == kOnlineSide ? _services.lookups.online(code) : _services.lookups.community(code);
}

// Turns false as soon as the barcode is edited or the dialog ends, so an answer that comes too
// late can be told from a current one.
bool ProductCheckDialogState::stillShows(const QString& code) const { return !_finished && checkCode() == code; }

void ProductCheckDialogState::checkStateChanged() { emit stateChanged(); }

// Fills gaps only, without asking for approval. A name goes in when the box is blank, and a
// category when neither staff nor the look-up gave one. The price is left for staff to take.
void ProductCheckDialogState::answerKept(const std::optional<OnlinePrice>& answer) {
  const FoundOnline* details = answer ? answer->details.get() : nullptr;
  if (!details || !_draft) return;
  if (_nameText.trimmed().isEmpty() && !details->name.trimmed().isEmpty()) setName(details->name.trimmed());
  const FoundOnline& found = _draft->found();
  if (!_draft->category && !found.categoryId && !found.categoryName) {
    if (const std::optional<Department> category = shopCategoryFor(details, _departments)) setCategory(*category);
  }
  emit textsChanged();
  emit stateChanged();
}

// Emits nothing, as does setCategory, so that a caller changing several fields can signal once at
// the end.
void ProductCheckDialogState::setName(const QString& name) {
  _nameText = name;
  if (_draft) _draft->typed(std::nullopt, name);
}

void ProductCheckDialogState::setCategory(const Department& category) {
  if (!_draft) return;
  // Without a resulting edit the draft keeps its present category.
  if (const std::optional<ProductEdit> edit = categoryChoice(_draft->editing(), category, _taxRates)) {
    _draft->keep(*edit);
  }
}

void ProductCheckDialogState::takeName(const QString& name) {
  setName(name);
  emit textsChanged();
  emit stateChanged();
}

void ProductCheckDialogState::takeCategory(const Department& category) {
  setCategory(category);
  emit stateChanged();
}

// A price taken from an answer counts as typed, so later look-up answers do not replace it. A
// price that cannot be shown leaves the box as it is.
void ProductCheckDialogState::takePrice(std::int64_t pence) {
  const std::optional<QString> text = takenPriceText(pence);
  if (!text) return;
  _priceText = *text;
  _priceTyped = true;
  emit textsChanged();
  emit stateChanged();
}

// Handles the VAT row, and treats any other row as the ID check. The draft changes only if the
// answer's details yield an edit.
void ProductCheckDialogState::takeRule(const QString& side, BothRow row) {
  const std::optional<OnlinePrice> answer = _checks.answerOf(side);
  if (!_draft || !answer || !answer->details) return;
  const FoundOnline& details = *answer->details;
  const std::optional<ProductEdit> edit = row == BothRow::vat
                                              ? vatFrom(details, _draft->editing(), _departments, _taxRates)
                                              : idCheckFrom(details, _draft->editing(), _departments);
  if (edit) _draft->keep(*edit);
  emit stateChanged();
}

// By weight the price is not taken, because the box then holds a price per 100 g. The other fields
// go through AnswerFields, which relies on the draft tested here.
void ProductCheckDialogState::takeAll(const QString& side) {
  const std::optional<OnlinePrice> answer = _checks.answerOf(side);
  if (!_draft || !answer) return;
  AnswerFields fields(*this);
  ::takeAll(*answer, _departments, _taxRates, fields, _draft->soldByWeight() ? TakesPrice::no : TakesPrice::yes);
  emit textsChanged();
  emit stateChanged();
}

void ProductCheckDialogState::takeResult(const QString& side, const QString& rowKey) {
  auto taking = takeFromResults(side, rowKey);
}

void ProductCheckDialogState::useAllFrom(const QString& side) { auto taking = takeFromResults(side, std::nullopt); }

// The arguments are held by value because the approval can outlast the caller's strings. With a
// row key one cell is taken, without one the whole column.
QCoro::Task<> ProductCheckDialogState::takeFromResults(QString side, std::optional<QString> rowKey) {
  QPointer<ProductCheckDialogState> self(this);
  auto asking = ensure();
  const bool approved = co_await asking;
  if (!self || !approved || _finished || !_draft) co_return;
  // The grid as it is now: the approval may have taken a while.
  const std::optional<CheckBothResults> grid = panel();
  if (rowKey) {
    takeCell(grid, side, *rowKey, *this);
  } else {
    takeColumn(grid, side, *this);
  }
}

// Taking online values needs approval; going back to staff's own does not.
QCoro::Task<> ProductCheckDialogState::useDetails(QList<OnlineDetail> details, bool online) {
  QPointer<ProductCheckDialogState> self(this);
  if (online) {
    auto asking = ensure();
    const bool approved = co_await asking;
    if (!self || !approved) co_return;
  }
  if (_finished || !_draft) co_return;
  for (const OnlineDetail detail : details) {
    if (online) {
      _draft->useOnline(detail);
    } else {
      _draft->keepMine(detail);
    }
  }
  // The name may have been among the switched details, so the box is set again from the draft: the
  // typed name if there is one, otherwise the draft's starting name.
  _nameText = _draft->typedName ? *_draft->typedName : _draft->startName();
  emit textsChanged();
  emit stateChanged();
}

namespace {

QList<OnlineDetail> rowDetails(const std::optional<FoundOnlineDraft>& draft, const QList<Department>& departments,
                               const QList<TaxRate>& rates) {
  QList<OnlineDetail> details;
  if (!draft) return details;
  for (const OnlineDetailLine& line : draft->detailLines(departments, rates)) details << line.row.detail;
  return details;
}

}  // namespace

void ProductCheckDialogState::useAllOnline() {
  // The rows are listed before the approval is asked for, so the choice covers those present at
  // the press.
  auto using_ = useDetails(rowDetails(_draft, _departments, _taxRates), true);
}

void ProductCheckDialogState::keepAllMine() {
  auto keeping = useDetails(rowDetails(_draft, _departments, _taxRates), false);
}

// Shown only for goods sold by the piece, after an online answer, and while no check by staff has
// a source; that check's results take the panel then.
std::optional<FormOnline> ProductCheckDialogState::priceBarShown() const {
  if (!_draft || _draft->soldByWeight() || _checks.source() || !_fromOnline) return std::nullopt;
  return priceBar(_draft->found().online, price(), onlineOk(), !needsCategory());
}

QVariantMap ProductCheckDialogState::onlineBar() const {
  const std::optional<FormOnline> bar = priceBarShown();
  if (!bar) return {};
  QVariantMap out{{QStringLiteral("line1"), bar->firstLine},
                  {QStringLiteral("line2"), bar->secondLine},
                  {QStringLiteral("big"), bar->big}};
  // Without a label both button keys are left out of the map, so the view must treat them as
  // optional.
  if (bar->buttonLabel) {
    out.insert(QStringLiteral("button"), *bar->buttonLabel);
    out.insert(QStringLiteral("buttonEnabled"), bar->buttonActs);
  }
  return out;
}

void ProductCheckDialogState::useOnlinePrice() { auto taking = takeOnlinePrice(); }

// Acts only once a category is chosen and the found price is rated. The draft is tested again
// after the approval, as it may have changed meanwhile.
QCoro::Task<> ProductCheckDialogState::takeOnlinePrice() {
  if (!_draft || needsCategory() || !_draft->found().online.hasRatedPrice()) co_return;
  QPointer<ProductCheckDialogState> self(this);
  auto asking = ensure();
  const bool approved = co_await asking;
  if (!self || !approved || _finished || !_draft) co_return;
  takePrice(*_draft->found().online.rrpPence);
}

QString ProductCheckDialogState::priceLabel() const {
  return weighed() ? QStringLiteral("Price per 100g") : QStringLiteral("Selling price");
}

bool ProductCheckDialogState::keyDown(const QString& text, bool enter, bool repeat) {
  CheckKey key;
  key.repeat = repeat;
  key.enter = enter;
  // Enter ends a scan rather than adding to it, so its text is not passed on as a character.
  if (!text.isEmpty() && !enter) key.character = text;
  return onKey(key);
}

// The leading :: is needed because this method's name hides the free function. The cast picks the
// interface through which that function calls back.
void ProductCheckDialogState::chooseDetail(const QString& key, bool online) {
  ::chooseDetail(key, online, static_cast<OnlineDetailsActions&>(*this));
}

QVariantMap ProductCheckDialogState::details() const {
  if (!_draft || _checks.source()) return {};
  return onlineDetailsForView(_draft->detailLines(_departments, _taxRates));
}

// Results of a check by staff take the place of the look-up's details; an empty kind means there
// is no panel to show.
QString ProductCheckDialogState::panelKind() const {
  if (!_draft) return {};
  if (_checks.source()) return QStringLiteral("results");
  return details().isEmpty() ? QString() : QStringLiteral("details");
}

// Only the form's compact layout depends on this, so the form is redrawn directly and no state
// signal is sent.
void ProductCheckDialogState::setKeyboardUp(bool up) {
  if (up == _keyboardUp) return;
  _keyboardUp = up;
  showForm();
}

// Builds the whole view afresh from the present state, so nothing has to be kept in step between
// two calls.
ProductFormView ProductCheckDialogState::formView() const {
  ProductFormView view;
  view.title = QStringLiteral("Add product");
  view.chip = chip();
  const QString tone = chipTone();
  view.chipTone = tone == QLatin1String("good")   ? FormChip::good
                  : tone == QLatin1String("warn") ? FormChip::warn
                                                  : FormChip::neutral;
  view.notInTill = !_ours;
  view.hint = hint();
  view.barcodeRunsCheck = true;
  view.saveLabel = saveLabel();
  view.canSave = canSave();
  view.canClose = !_saving;
  view.error = prompt();
  view.name = _nameText;
  view.barcode = _codeText;
  view.plu = _pluBox->text();
  view.pluWarning = pluWarning();
  const bool byWeight = weighed();
  view.byWeight = byWeight;
  view.per100g = byWeight;
  view.soldByChangeable = true;
  if (_draft) {
    view.product = _draft->editing();
    view.categoryFirst = needsCategory();
    if (!view.categoryFirst) view.categoryName = _draft->categoryName(_departments);
    for (const OnlineDetailLine& line : _draft->detailLines(_departments, _taxRates)) {
      // Marks only fields that use the online value. A category marks two boxes, the department
      // and the category; VAT marks none.
      if (!line.used) continue;
      switch (line.row.detail) {
        case OnlineDetail::name:
          view.applied << QStringLiteral("name");
          break;
        case OnlineDetail::category:
          view.applied << QStringLiteral("department") << QStringLiteral("category");
          break;
        case OnlineDetail::idCheck:
          view.applied << QStringLiteral("id");
          break;
        case OnlineDetail::vat:
          break;
      }
    }
  }
  // The price box keeps pence; by weight the same digits read per 100 g.
  view.price = byWeight ? priceReformatted(_priceText, true) : _priceText;
  view.priceLabel = priceLabel();
  view.stock = _stockText;
  view.online = priceBarShown();
  view.compact = _keyboardUp;
  view.editable = true;
  view.showMissing = true;
  view.departments = _departments;
  view.taxRates = _taxRates;
  view.country = _services.country;
  return view;
}

void ProductCheckDialogState::showForm() {
  // Pressable only when no check or save is running and the dialog is open.
  _checkButton->setControl(_checks.busy(), _checks.source(), !_checks.busy() && !_saving && !_finished);
  // A null check takes the button off the form when the code cannot be checked online or the goods
  // are sold by weight.
  _form->setCheck(onlineOk() ? _checkButton : nullptr);
  _form->setView(formView());
}

// Gives the product to sell, or nothing if the check was closed without one. The caller's
// coroutine stays suspended until then.
QCoro::Task<std::optional<ProductCheckSell>> showProductCheck(QQuickItem* over, QString code,
                                                              ProductCheckServices services) {
  // The keyboard of the screen below would cover the check's own boxes.
  if (TouchInputController* keyboard = over ? TouchInputController::maybeOf(over) : nullptr) keyboard->hide();
  auto* controller = new ProductCheckDialogState(std::move(code), services);
  QPointer<ProductCheckDialogState> alive(controller);
  QPointer<QQuickItem> dialog = openDialogOver(
      over, QStringLiteral("Vantrel/ProductCheck/presentation/ProductCheckDialog.qml"), controller, "product check");
  // Not awaited, since closed can be emitted while the PLUs are still loading.
  auto starting = controller->start();
  // start may already have finished the check. Waiting then would miss the closed signal that has
  // gone by and never return.
  if (alive && !alive->finished()) co_await qCoro(controller, &ProductCheckDialogState::closed);
  // Read before the dialog is told to go, and through the pointer, because the controller may have
  // been destroyed during the wait.
  const std::optional<ProductCheckSell> result = alive ? alive->result() : std::nullopt;
  if (dialog) dialog->deleteLater();
  co_return result;
}
