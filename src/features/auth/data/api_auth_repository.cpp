// The approval walk against the backend, and how the backend's refusals become
// the owner's questions and sentences.
#include "features/auth/data/api_auth_repository.h"

#include <QSysInfo>

#include <exception>
#include <limits>
#include <utility>

#include "core/net/app_version.h"
#include "core/till/till_store.h"
#include "keelson/api/api_client.h"
#include "keelson/device_facts.h"
#include "keelson/format/shop_time.h"
#include "keelson/json_fields.h"

using Json = nlohmann::ordered_json;

namespace {

// Signs the owner in, settles which shop and till this PC becomes, enrols it and stores the
// result. setUpTill drives one attempt: it signs in unless _held has a token for the same e-mail,
// then _approve makes the backend calls in order. A question for the owner leaves as an exception,
// and calling setUpTill again with the answer runs _approve from its first call. Refusals by the
// backend pass through mapped and setUpFailure, and keepsSignIn then decides whether the token
// stays for the next attempt or cancelSetUp ends it.
const QString kManagersMayNot =
    QStringLiteral("Ask the owner to set up this PC, or to let managers do it in Settings.");

// One shop of one workspace the owner belongs to.
struct Entry {
  QString workspaceId;
  QString workspaceName;
  QString role;
  QString tillSetupBy;
  SiteSummary shop;

  // A manager may enrol only where tillSetupBy is "owner_managers". entriesOf fills in "owner"
  // when that field is missing, so a manager is then refused. Other roles, including the empty
  // text that stands for a missing one, give false.
  [[nodiscard]] bool mayEnrol() const {
    return role == QLatin1String("owner") ||
           (role == QLatin1String("manager") && tillSetupBy == QLatin1String("owner_managers"));
  }
};

// A missing field and one of another type both give none, so a malformed optional text counts as
// absent, not as an error.
std::optional<QString> textAt(const Json& object, const char* key) {
  const Json* value = fieldOf(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return QString::fromStdString(value->get<std::string>());
}

const Json& objectAt(const Json& object, const char* key) {
  const Json* value = fieldOf(object, key);
  if (!value || !value->is_object()) throw JsonTypeError(std::string("\"") + key + "\" is missing or not an object");
  return *value;
}

std::optional<Json> optionalAt(const Json& object, const char* key) {
  const Json* value = fieldOf(object, key);
  return value ? std::optional<Json>(*value) : std::nullopt;
}

// The backend's refusal of a set-up call, as the owner's question or sentence.
// `enrolSiteId` is set only for the enrol call, the one call that may ask
// which till this PC is.
std::exception_ptr setUpFailure(const ApiException& error, const std::optional<QString>& enrolSiteId) {
  try {
    // `tills` and `shops` point into this local copy, so the lists are built from them before the
    // function returns. Details that are missing or not an object become an empty object, which
    // leaves only the checks on the code.
    const Json details = error.details() && error.details()->is_object() ? *error.details() : Json::object();
    const QString code = error.code();
    const std::optional<QString> reason = textAt(details, "reason");
    const Json* tills = fieldOf(details, "tills");
    const Json* shops = fieldOf(details, "shops");
    // Without enrolSiteId the question could not say which shop it is about, so the same refusal
    // from another call falls through to the backend's own message.
    if (code == QLatin1String("conflict") && reason == QStringLiteral("choose_till") && tills && tills->is_array() &&
        enrolSiteId) {
      QList<TillChoice> choices;
      for (const Json& till : *tills) choices.append(TillChoice::fromJson(till));
      const std::optional<QString> serverTime = textAt(details, "serverTime");
      return std::make_exception_ptr(ChooseTillException(*enrolSiteId, std::move(choices), textAt(details, "timezone"),
                                                         serverTime ? parseIso(*serverTime) : std::nullopt));
    }
    // This reason and the next have to be tested before the plain "forbidden" further down, which
    // would otherwise answer both with the managers' sentence.
    if (code == QLatin1String("forbidden") && reason == QStringLiteral("two_step_required")) {
      return std::make_exception_ptr(TwoStepException(TwoStepNeed::code));
    }
    if (code == QLatin1String("forbidden") && reason == QStringLiteral("two_step_setup_required")) {
      return std::make_exception_ptr(TwoStepException(TwoStepNeed::setup));
    }
    // The code was refused. The need stays `code`, so keepsSignIn lets the owner try another one
    // without signing in again.
    if (code == QLatin1String("validation_failed") && textAt(details, "field") == QStringLiteral("code")) {
      return std::make_exception_ptr(TwoStepException(TwoStepNeed::code, true, error.message()));
    }
    if (code == QLatin1String("rate_limited")) {
      return std::make_exception_ptr(AuthException(QStringLiteral("Too many tries. Wait a minute, then try again.")));
    }
    if (code == QLatin1String("validation_failed") && shops && shops->is_array()) {
      QList<SiteSummary> summaries;
      for (const Json& shop : *shops) summaries.append(SiteSummary::fromJson(shop));
      return std::make_exception_ptr(ChooseShopException(std::move(summaries)));
    }
    if (code == QLatin1String("unauthorized")) {
      return std::make_exception_ptr(AuthException(QStringLiteral("Your sign-in expired. Sign in again.")));
    }
    if (code == QLatin1String("forbidden")) return std::make_exception_ptr(AuthException(kManagersMayNot));
    return std::make_exception_ptr(AuthException(error.message()));
  } catch (...) {
    // A question the backend asked in a form the till cannot read.
    return std::current_exception();
  }
}

// A set-up call with its failures mapped; other errors pass unchanged.
template <typename T>
QCoro::Task<T> mapped(QCoro::Task<T> call, std::optional<QString> enrolSiteId = std::nullopt) {
  std::exception_ptr failure;
  try {
    T answer = co_await call;
    co_return answer;
  } catch (const ApiException& error) {
    failure = setUpFailure(error, enrolSiteId);
  }
  std::rethrow_exception(failure);
}

// Flattens the answer to one entry per shop, repeating the workspace's role and set-up rule on
// each: two workspaces with two shops and one shop give three entries. A workspace without "shops"
// adds none, but a "shops" that is not a list fails the whole answer.
QList<Entry> entriesOf(const Json& workspaces) {
  if (!workspaces.is_array()) throw JsonTypeError("the workspaces answer is not a list");
  QList<Entry> entries;
  for (const Json& workspace : workspaces) {
    if (!workspace.is_object()) throw JsonTypeError("a workspace is not an object");
    const QString id = requiredText(workspace, "id");
    const QString name = textAt(workspace, "name").value_or(QString());
    const QString role = textAt(workspace, "role").value_or(QString());
    const QString tillSetupBy = textAt(workspace, "tillSetupBy").value_or(QStringLiteral("owner"));
    const Json* shops = fieldOf(workspace, "shops");
    if (!shops) continue;
    if (!shops->is_array()) throw JsonTypeError("\"shops\" of a workspace is not a list");
    for (const Json& shop : *shops) {
      SiteSummary summary = SiteSummary::fromJson(shop);
      summary.workspaceId = id;
      summary.workspaceName = name;
      entries.append({id, name, role, tillSetupBy, std::move(summary)});
    }
  }
  return entries;
}

QList<SiteSummary> summariesOf(const QList<Entry>& entries) {
  QList<SiteSummary> shops;
  for (const Entry& entry : entries) shops.append(entry.shop);
  return shops;
}

// A pick with an id sends "tillId", a pick without one sends "newTill", and no pick sends neither.
// Picking till t7 with replace set adds "tillId":"t7" and "replace":true. Flags that do not apply
// are left out rather than sent as false.
Json enrolBody(const QString& siteId, const std::optional<TillPick>& pick, bool recoverDatabase) {
  Json body{{"siteId", jsonText(siteId)}};
  if (pick && pick->tillId) {
    body["tillId"] = jsonText(*pick->tillId);
    if (pick->replace) body["replace"] = true;
  } else if (pick) {
    body["newTill"] = true;
  }
  body["deviceInfo"] = Json{{"os", jsonText(deviceOs())},
                            {"appVersion", jsonText(appVersionText())},
                            {"hostname", jsonText(QSysInfo::machineHostName())}};
  if (recoverDatabase) body["recoverDatabase"] = true;
  return body;
}

// The enrolled till as this PC keeps it. Any required value missing or of the
// wrong type fails the whole answer.
TillIdentity identityFrom(const Json& data) {
  const Json& till = objectAt(data, "till");
  const Json& organisation = objectAt(data, "organisation");
  TillIdentity identity;
  identity.tillId = requiredText(till, "id");
  const std::int64_t number = requiredWhole(till, "number");
  // Checked before the cast, which would otherwise change a number that does not fit: 3000000000
  // is a fine 64-bit value but lies above the 32-bit int limit of 2147483647, so it throws.
  if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
    throw JsonTypeError("\"number\" of the till is out of range");
  }
  identity.tillNumber = static_cast<int>(number);
  identity.tillName = requiredText(till, "name");
  identity.organisationId = requiredText(organisation, "id");
  identity.organisationName = requiredText(organisation, "name");
  identity.organisationSlug = textAt(organisation, "slug").value_or(QString());
  identity.site = SiteSummary::fromJson(optionalAt(data, "site").value_or(Json()));
  identity.locale = TillLocale::fromJson(optionalAt(data, "locale"));
  identity.counters = TillCounters::fromJson(optionalAt(data, "counters"));
  return identity;
}

// Whether the held sign-in stays after this failure: only while the owner
// still has a question to answer with it.
bool keepsSignIn(const std::exception_ptr& failure) {
  // Rethrowing gives access to the type behind the pointer. Plain sentences (AuthException),
  // answers that could not be read and network failures all reach the last handler and end the
  // sign-in.
  try {
    std::rethrow_exception(failure);
  } catch (const ChooseShopException&) {
    return true;
  } catch (const ChooseTillException&) {
    return true;
  } catch (const TwoStepException& error) {
    return error.need() == TwoStepNeed::code;
  } catch (...) {
    return false;
  }
}

}  // namespace

ApiAuthRepository::ApiAuthRepository(ApiClient& client, TillStore& tillStore, TillSetUpSteps& steps)
    : _client(client), _tillStore(tillStore), _steps(steps) {}

ApiAuthRepository::~ApiAuthRepository() = default;

// An e-mail equal to the held one, compared trimmed and in lower case, goes straight to _approve
// with the held token. Another e-mail ends the old sign-in first. beforeSetUp runs before the new
// sign-in, so when it fails no token is held.
QCoro::Task<TillSetup> ApiAuthRepository::setUpTill(QString email, QString password, TillSetUpAnswers answers) {
  const QString normalised = email.trimmed().toLower();
  if (!_held || _held->email != normalised) {
    auto cancelling = cancelSetUp();
    co_await cancelling;
    auto draining = _steps.beforeSetUp();
    co_await draining;
    auto signingIn = _signIn(normalised, std::move(password));
    co_await signingIn;
  }

  std::exception_ptr failure;
  try {
    auto approving = _approve(std::move(answers));
    TillSetup setup = co_await approving;
    co_return setup;
  } catch (...) {
    // Only stored here, because C++ does not allow co_await inside a handler and the sign-out
    // below has to be awaited.
    failure = std::current_exception();
  }
  if (!keepsSignIn(failure)) {
    auto cancelling = cancelSetUp();
    co_await cancelling;
  }
  std::rethrow_exception(failure);
}

QCoro::Task<> ApiAuthRepository::cancelSetUp() {
  // _held is emptied before the request goes out, so a second call made while this one waits finds
  // nothing to sign out.
  const std::optional<Held> held = std::exchange(_held, std::nullopt);
  if (!held) co_return;
  try {
    auto signingOut =
        _client.raw("POST", QStringLiteral("/auth/sign-out"), {.authorization = held->bearer, .body = Json::object()});
    co_await signingOut;
  } catch (const ApiException&) {
    // Only a network failure gets here; the token is forgotten on this PC
    // either way and runs out at the backend.
  }
}

QCoro::Task<> ApiAuthRepository::_signIn(QString email, QString password) {
  auto calling = mapped(_client.raw(
      "POST", QStringLiteral("/auth/sign-in/email"),
      {.authorization = std::nullopt, .body = Json{{"email", jsonText(email)}, {"password", jsonText(password)}}}));
  const ApiRawAnswer answer = co_await calling;
  const std::optional<QByteArray> token = answer.header("set-auth-token");
  // A 200 without a token falls through to the last sentence, since every later call needs the
  // bearer value.
  if (answer.status == 200 && token && !token->isEmpty()) {
    const Json body = Json::parse(answer.body.constBegin(), answer.body.constEnd(), nullptr, false);
    const Json* user = fieldOf(body, "user");
    _held = Held{email, QStringLiteral("Bearer ") + QString::fromUtf8(*token),
                 user && user->is_object() ? *user : Json::object()};
    co_return;
  }
  if (answer.status == 400 || answer.status == 401)
    throw AuthException(QStringLiteral("Email or password is incorrect."));
  if (answer.status == 403) throw AuthException(QStringLiteral("This account is suspended."));
  throw AuthException(QStringLiteral("Sign-in failed. Try again."));
}

// Starts from the two-step question on every attempt, because only the sign-in is kept between
// attempts. The earlier answers therefore have to be passed in again along with the new one.
QCoro::Task<TillSetup> ApiAuthRepository::_approve(TillSetUpAnswers answers) {
  if (!_held) throw AuthException(QStringLiteral("Your sign-in expired. Sign in again."));
  // A copy, since a cancelSetUp during one of the waits below empties _held.
  const QString bearer = _held->bearer;

  auto askingTwoStep = mapped(_client.get(QStringLiteral("/me/two-step"), bearer));
  const Json twoStep = co_await askingTwoStep;
  const std::optional<QString> state = textAt(twoStep, "state");
  // The code is sent only in this state, so one still in the answers from an earlier attempt is
  // ignored once the state has moved on.
  if (state == QStringLiteral("needs_code")) {
    if (!answers.twoStepCode) throw TwoStepException(TwoStepNeed::code);
    auto verifying = mapped(_client.post(QStringLiteral("/me/two-step/verify"), bearer,
                                         {.body = Json{{"code", jsonText(*answers.twoStepCode)}}}));
    co_await verifying;
  } else if (state == QStringLiteral("needs_setup")) {
    throw TwoStepException(TwoStepNeed::setup);
  }

  auto listing = mapped(_client.get(QStringLiteral("/me/workspaces"), bearer));
  const QList<Entry> entries = entriesOf(co_await listing);
  if (entries.isEmpty()) {
    throw AuthException(QStringLiteral("This email isn’t part of a business yet. Sign up in the back office first."));
  }
  QList<Entry> allowed;
  bool anyManager = false;
  // anyManager also counts the refused entries, since it only picks the sentence: a manager
  // without leave is told to ask the owner, while someone who is only a cashier is told who can
  // set up a till.
  for (const Entry& entry : entries) {
    if (entry.mayEnrol()) allowed.append(entry);
    anyManager = anyManager || entry.role == QLatin1String("manager");
  }
  if (allowed.isEmpty()) {
    throw AuthException(anyManager ? kManagersMayNot
                                   : QStringLiteral("Only the owner can set up a till. Managers and cashiers sign in "
                                                    "on it with their Staff ID and PIN."));
  }
  std::optional<Entry> chosen;
  // The search covers only the allowed shops, so an id this person may not enrol is treated like a
  // shop that is gone.
  if (answers.siteId) {
    for (const Entry& entry : allowed) {
      if (entry.shop.id == *answers.siteId) {
        chosen = entry;
        break;
      }
    }
    // A shop no longer offered (removed, or the owner's role changed since the
    // question) is asked about again rather than swapped for another shop.
    if (!chosen) throw ChooseShopException(summariesOf(allowed));
  } else if (allowed.size() > 1) {
    throw ChooseShopException(summariesOf(allowed));
  } else {
    chosen = allowed.first();
  }

  // The enrol body names only the shop, so the workspace it belongs to is made active for this
  // sign-in first.
  auto choosing =
      mapped(_client.raw("POST", QStringLiteral("/auth/organization/set-active"),
                         {.authorization = bearer, .body = Json{{"organizationId", jsonText(chosen->workspaceId)}}}));
  co_await choosing;
  auto member = mapped(_client.raw("GET", QStringLiteral("/auth/organization/get-active-member"),
                                   {.authorization = bearer, .body = std::nullopt}));
  co_await member;

  // Read before enrolling, because the request has to say whether a set-aside database is waiting
  // for its key. The same value is compared with the enrolled till further down.
  auto reading = _steps.lockedDatabaseTill();
  const std::optional<QString> lockedTill = co_await reading;

  auto enrolling = mapped(_client.post(QStringLiteral("/tills/enrol"), bearer,
                                       {.body = enrolBody(chosen->shop.id, answers.pick, lockedTill.has_value())}),
                          chosen->shop.id);
  const Json data = co_await enrolling;

  // The whole answer is read before anything of the previous till is
  // cleared, so an answer the till cannot use leaves this PC as it was.
  const TillIdentity identity = identityFrom(data);
  const QString credential = requiredText(data, "credential");
  if (credential.isEmpty()) throw JsonTypeError("\"credential\" is empty");

  // A failure here stops before save, so the new identity is not stored until the previous till's
  // data has been dealt with.
  auto settling = _steps.afterSetUp(identity.tillId, chosen->workspaceId);
  co_await settling;
  auto saving = _tillStore.save(identity, credential);
  co_await saving;

  const std::optional<QString> databaseKey = textAt(data, "databaseKey");
  // The database is put back only if it belonged to the till just enrolled: when t7 was set aside
  // and this PC became t9, the key is left unused. With nothing set aside, the empty optional
  // equals no id.
  if (databaseKey && lockedTill == identity.tillId) {
    auto recovering = _steps.recoverDatabase(identity.tillId, chosen->workspaceId, *databaseKey);
    co_await recovering;
  }

  // cancelSetUp swallows a network failure, so a till that is already stored still reports
  // success.
  auto signingOut = cancelSetUp();
  co_await signingOut;
  co_return TillSetup{identity};
}
