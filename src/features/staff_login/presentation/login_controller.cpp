/*
 * Drives the sign-in screen: it first sets the till up with an owner's email and password and
 * then, once the session has an identity, signs staff in by PIN. The step on show is not stored
 * but worked out from which answers and questions are held. Both kinds of sign-in go through
 * submit, where the set-up's questions (a code, a shop, a till) arrive as exceptions and become
 * state; the reply calls submit again until a set-up comes back, which startSelling hands to the
 * session. Coroutines hold a share of _alive and check it after a wait before they touch members.
 */
#include "features/staff_login/presentation/login_controller.h"

#include <QSet>
#include <QVariantMap>

#include <variant>

#include "core/net/till_refusal.h"
#include "features/auth/data/staff_repository.h"
#include "features/auth/domain/move_till_wording.h"
#include "features/auth/presentation/move_till_dialog.h"
#include "features/staff_login/presentation/login_session.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

namespace {

const QString kEnterEmailAndPassword = QStringLiteral("Enter your email and password.");
const QString kRoleMayNotUseTill = QStringLiteral("Your role doesn’t let you use the till. Ask the owner.");
constexpr int kTwoStepDigits = 6;

// Handed to loadPeople for the staff list and asked again once a PIN has been accepted.
bool mayUseTill(const StaffMember& member) { return member.may(TillPermission::till); }

}  // namespace

LoginController::LoginController(std::shared_ptr<AuthRepository> auth, std::shared_ptr<StaffRepository> staff,
                                 LoginSession& session, QObject* parent)
    : QObject(parent), _auth(std::move(auth)), _staff(std::move(staff)), _session(&session), _askToMove(askToMoveTill) {
  // The staff repository's own lock look-up and quiet check; its submit is
  // this screen's.
  _entry = std::make_unique<StaffCodeEntry>(_staff, static_cast<StaffCodeOwner&>(*this));
  connect(&session, &LoginSession::identityChanged, this, &LoginController::_identityChanged);
  connect(&TillRefusal::instance(), &TillRefusal::reasonChanged, this, &LoginController::tillMovedChanged);
  // Run once by hand, because a session that already has its identity sends no change and the
  // staff list would not load.
  _identityChanged();
}

LoginController::~LoginController() { dispose(); }

// --- What the steps show ---

LoginController::Step LoginController::step() const {
  // The order matters, as several of these can be set at once: _shops stays filled while a till is
  // being chosen, so the till is tested before the shop, and a two-step question comes before
  // both.
  if (_finished) return Step::Ready;
  if (_twoStepNeed == TwoStepNeed::code) return Step::Code;
  if (_twoStepNeed == TwoStepNeed::setup) return Step::TwoStepSetup;
  if (_tillChoice) return Step::Till;
  if (_shops) return Step::Shop;
  if (!_session || !_session->identity()) return Step::Owner;
  return Step::Staff;
}

QString LoginController::lead() const {
  if (_session && _session->identity()) return QStringLiteral("Pick your name and enter the PIN your owner gave you.");
  return QStringLiteral(
      "Your owner or manager approves this till once. After that, staff sign in with their Staff ID and PIN.");
}

bool LoginController::canContinue() const { return !_busy && _code.size() == kTwoStepDigits; }

bool LoginController::tillMoved() const { return TillRefusal::moved(); }

QString LoginController::signInLabel() const {
  return _busy ? QStringLiteral("Signing in…") : QStringLiteral("Sign in");
}

QString LoginController::continueLabel() const {
  return _busy ? QStringLiteral("Checking…") : QStringLiteral("Continue");
}

QVariantList LoginController::shops() const {
  QVariantList items;
  if (!_shops) return items;
  QSet<QString> workspaces;
  for (const SiteSummary& shop : *_shops) workspaces.insert(shop.workspaceId);
  // When the shops belong to more than one workspace the detail line names the workspace; within a
  // single one, or where that name is empty, it shows the address.
  const bool manyWorkspaces = workspaces.size() > 1;
  for (const SiteSummary& shop : *_shops) {
    const QString detail = manyWorkspaces && !shop.workspaceName.isEmpty() ? shop.workspaceName : shop.address;
    items.append(QVariantMap{
        {QStringLiteral("id"), shop.id}, {QStringLiteral("name"), shop.name}, {QStringLiteral("detail"), detail}});
  }
  return items;
}

QVariantList LoginController::tills() const {
  QVariantList items;
  if (!_tillChoice) return items;
  // Read once, so the tills in the list are all judged against the same moment.
  const Instant now = _questionNow();
  for (const TillChoice& till : _tillChoice->tills()) {
    items.append(QVariantMap{
        {QStringLiteral("id"), till.id},
        {QStringLiteral("name"), till.name},
        {QStringLiteral("status"), till.active ? QStringLiteral("Already in use") : QStringLiteral("Waiting for a PC")},
        {QStringLiteral("recent"), till.active && seenRecently(till.lastSeenAt, now)}});
  }
  return items;
}

QString LoginController::readyLine() const {
  if (!_finished) return {};
  return _finished->identity.site.name + QStringLiteral(" · ") + _finished->identity.tillName;
}

QString LoginController::tillShop() const {
  const auto identity = _session ? _session->identity() : std::nullopt;
  return identity ? identity->site.name : QString();
}

QString LoginController::tillBusiness() const {
  const auto identity = _session ? _session->identity() : std::nullopt;
  return identity ? identity->organisationName + QStringLiteral(" · ") + identity->tillName : QString();
}

Instant LoginController::_questionNow() const {
  // The server's time is preferred, so a wrong clock on this PC does not change which tills count
  // as recently seen.
  return _tillChoice && _tillChoice->serverTime() ? *_tillChoice->serverTime() : tillNow();
}

// --- The screen's life ---

void LoginController::shown() {
  // The session is told once, however often the screen reports itself shown.
  if (_shownOnce || !_live() || !_session) return;
  _shownOnce = true;
  _session->signInShown();
}

void LoginController::dispose() {
  if (_disposed) return;
  // Both the owner of the screen and the destructor may call this; the second call does nothing.
  // Coroutines still waiting see _alive turn false and stop.
  _disposed = true;
  *_alive = false;
  if (_entry) _entry->dispose();
}

void LoginController::_identityChanged() {
  if (!_live()) return;
  emit stepChanged();
  const auto identity = _session ? _session->identity() : std::nullopt;
  // Not awaited: a QCoro task starts at once and runs on after its Task object has gone. The same
  // holds for the other tasks started from plain methods here.
  if (identity) auto loading = _entry->loadPeople(_staff, identity->site.id, mayUseTill);
}

// --- Typing ---

void LoginController::typeEmail(const QString& text) {
  if (text == _email) return;
  _email = text;
  emit typedChanged();
}

void LoginController::typePassword(const QString& text) {
  if (text == _password) return;
  _password = text;
  emit typedChanged();
}

void LoginController::toggleShowPassword() {
  _showPassword = !_showPassword;
  emit typedChanged();
}

void LoginController::typeCode(const QString& text) {
  QString digits;
  for (const QChar c : text) {
    // isDigit also accepts the digits of other scripts, hence the limit to ASCII. Other characters
    // are dropped and digits past the sixth ignored: "12 34-567" becomes "123456".
    if (c.isDigit() && c.unicode() < 128 && digits.size() < kTwoStepDigits) digits.append(c);
  }
  // The boxes echo back what the controller set them to; only a real edit
  // counts as typing.
  if (digits == _code) return;
  _code = digits;
  emit typedChanged();
  // After a wrong code, submit empties _code and sets a message. The echo of the empty boxes
  // returns above, so the message stays until something new is keyed.
  _setError(std::nullopt);
}

// --- Answers ---

void LoginController::signIn() { auto submitting = submit(); }

void LoginController::continueWithCode() {
  if (!canContinue()) return;
  // The email and password are still held and go along again with the code.
  auto submitting = submit({.twoStepCode = _code});
}

void LoginController::chooseShop(const QString& siteId) { auto submitting = submit({.siteId = siteId}); }

void LoginController::chooseTill(const QString& tillId, QQuickItem* over) {
  if (_busy || !_tillChoice) return;
  for (const TillChoice& till : _tillChoice->tills()) {
    if (till.id != tillId) continue;
    // A till in use needs a yes in the move dialog first; one waiting for a PC is taken straight
    // away.
    if (till.active) {
      auto asking = moveTill(till, over);
    } else {
      auto submitting = submit({.pick = TillPick{till.id, false}, .siteId = _tillChoice->siteId()});
    }
    return;
  }
}

void LoginController::addTill() {
  if (!_tillChoice) return;
  // No till id in the pick asks for a new till rather than one on the list.
  auto submitting = submit({.pick = TillPick{std::nullopt, false}, .siteId = _tillChoice->siteId()});
}

void LoginController::back() {
  if (_busy) return;
  // Only the till step with a shop list behind it goes back a single step. The code and two-step
  // set-up steps lie over it in step(), so from there back starts again from the beginning.
  if (_tillChoice && _shops && !_twoStepNeed && !_finished) {
    // The owner is still signed in: the shop list shows again.
    _tillChoice.reset();
    emit stepChanged();
    return;
  }
  auto going = backToStart();
}

void LoginController::startSelling() {
  if (!_finished || !_session) return;
  // The identity is published first, so the screen goes straight from the
  // ready step to staff sign-in and never passes the owner step.
  const TillSetup setup = *_finished;
  _session->finishTillSetup(setup);
  _finished.reset();
  emit stepChanged();
}

QCoro::Task<> LoginController::submit(TillSetUpAnswers answers) {
  if (_busy || !_live() || !_session) co_return;
  // Read once and used to the end, so the checks, the call and the place of the error all follow
  // the same kind of sign-in.
  const std::optional<TillIdentity> identity = _session->identity();
  if (!identity) {
    if (_email.trimmed().isEmpty() || _password.isEmpty()) {
      _setError(kEnterEmailAndPassword);
      co_return;
    }
  } else if (!_entry->filled()) {
    _entry->sayWhatIsMissing();
    co_return;
  }

  // Held by the coroutine itself: after a wait the controller may be gone, and its own member
  // could not be read to find that out.
  const std::shared_ptr<bool> alive = _alive;
  // Set before the first wait, so a second tap meanwhile returns at the top.
  _setBusy(true);
  _setError(std::nullopt);
  _entry->setBusy(true);
  _entry->setError(std::nullopt, false);
  try {
    if (!identity) {
      QCoro::Task<TillSetup> settingUp = _auth->setUpTill(_email, _password, std::move(answers));
      const TillSetup setup = co_await settingUp;
      if (!*alive) co_return;
      // A successful set-up ends the notice behind tillMoved.
      TillRefusal::clear();
      _finished = setup;
      // The questions are answered, so they are dropped together and none can show up again once
      // _finished is cleared.
      _shops.reset();
      _tillChoice.reset();
      _twoStepNeed.reset();
      emit stepChanged();
    } else {
      QCoro::Task<> signingIn = _signInOnTill(*identity);
      co_await signingIn;
    }
  } catch (const TwoStepException& question) {
    if (*alive) {
      _twoStepNeed = question.need();
      // The first request for a code is no error and shows no message; only a wrong code empties
      // the boxes and says so.
      if (question.wrongCode()) {
        _code.clear();
        emit typedChanged();
      }
      _setError(question.wrongCode() ? std::optional<QString>(question.message()) : std::nullopt);
      emit stepChanged();
    }
  } catch (const ChooseShopException& question) {
    if (*alive) {
      _shops = question.shops();
      // Must be cleared, as step() would otherwise go on showing the code step in front of the
      // shops.
      _twoStepNeed.reset();
      emit stepChanged();
    }
  } catch (const ChooseTillException& question) {
    if (*alive) {
      // _shops is left as it is, so back can return to the shop list without asking again.
      _tillChoice = question;
      _twoStepNeed.reset();
      emit stepChanged();
    }
  } catch (...) {
    if (*alive) {
      const QString sentence = describeError(std::current_exception(), currentStack(),
                                             identity ? QStringLiteral("sign in") : QStringLiteral("set up till"));
      // The sentence goes to the part that is on screen: the staff entry on a till that is set up,
      // the owner form otherwise.
      if (identity) {
        _entry->setError(sentence);
      } else {
        _setError(sentence);
      }
    }
  }
  if (!*alive) co_return;
  _setBusy(false);
  _entry->setBusy(false);
}

QCoro::Task<> LoginController::_signInOnTill(TillIdentity identity) {
  // The identity is taken by value and the flag shared, so both outlive the caller's wait.
  const std::shared_ptr<bool> alive = _alive;
  QCoro::Task<StaffCodeResult> verifying = _entry->verify(_staff, identity.site.id);
  const StaffCodeResult result = co_await verifying;
  if (!*alive || !_session) co_return;

  if (const auto* refused = std::get_if<StaffCodeRefused>(&result)) {
    // Refusals are journalled too, with the person left empty when nobody matched the Staff ID.
    _session->logTillJournal(TillJournalEntry::signInRefused(tillNow(), _session->openShiftId(), refused->personId));
    _entry->showRefused(*refused);
    co_return;
  }

  const StaffMember member = std::get<StaffCodeAccepted>(result).member;
  // A right PIN is not enough: the role is checked on the accepted record before anything in the
  // session changes.
  if (!mayUseTill(member)) {
    _entry->setError(kRoleMayNotUseTill);
    co_return;
  }
  if (!_session->openShiftId()) {
    try {
      QCoro::Task<> reading = _session->loadOpenShift();
      co_await reading;
    } catch (...) {
      // Failing to read the open shift is reported and does not hold up the sign-in.
      reportError(std::current_exception(), currentStack(), QStringLiteral("open shift at sign in"));
    }
    if (!*alive || !_session) co_return;
  }
  _session->clearShiftEndedBy();
  QCoro::Task<> signingIn = _session->signIn(member);
  co_await signingIn;
  // Sent only when signIn came through; an exception from it goes to submit, which shows it in the
  // entry.
  if (*alive) emit signedIn();
}

QCoro::Task<> LoginController::moveTill(TillChoice till, QQuickItem* over) {
  if (_busy || !_tillChoice || !_live()) co_return;
  const std::shared_ptr<bool> alive = _alive;
  // A copy, because busy is not set while the dialog is open and back may drop _tillChoice in the
  // meantime.
  const ChooseTillException question = *_tillChoice;
  try {
    QCoro::Task<> zoning = useTimeZone(question.timezone().value_or(QString()));
    co_await zoning;
  } catch (...) {
    // A time zone that cannot be loaded is only reported; the question is asked all the same.
    reportError(std::current_exception(), currentStack(), QStringLiteral("load the shop’s time zone"));
  }
  if (!*alive) co_return;
  const Instant now = question.serverTime().value_or(tillNow());
  // Kept aside, as the till itself is moved into the dialog below.
  const QString tillId = till.id;
  // Tasks are made before they are awaited: GCC 12 destroys a temporary
  // argument inside a co_await expression twice.
  QCoro::Task<bool> asking = _askToMove(over, now, std::move(till));
  const bool yes = co_await asking;
  if (!yes || !*alive) co_return;
  // The true marks a till taken over from another PC, where chooseTill and addTill pass false.
  // submit checks busy again, since something else may have started behind the dialog.
  const TillSetUpAnswers takeOver{.pick = TillPick{tillId, true}, .siteId = question.siteId()};
  QCoro::Task<> submitting = submit(takeOver);
  co_await submitting;
}

QCoro::Task<> LoginController::backToStart() {
  if (!_live()) co_return;
  // The screen is back at its start before the wait, so a slow or failed cancel does not hold it
  // up. The typed email and password stay.
  _shops.reset();
  _tillChoice.reset();
  _twoStepNeed.reset();
  _code.clear();
  emit typedChanged();
  _setError(std::nullopt);
  emit stepChanged();
  try {
    QCoro::Task<> cancelling = _auth->cancelSetUp();
    co_await cancelling;
  } catch (...) {
    // No member is used after the wait, so no check of _alive is needed here.
    reportError(std::current_exception(), currentStack(), QStringLiteral("cancel till set up"));
  }
}

void LoginController::_setBusy(bool busy) {
  if (_busy == busy) return;
  _busy = busy;
  emit busyChanged();
  emit typedChanged();  // canContinue follows busy
}

void LoginController::_setError(std::optional<QString> error) {
  if (_error == error) return;
  _error = std::move(error);
  emit errorChanged();
}
