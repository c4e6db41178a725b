/*
 * Turns the outcome of an age check into codes, labels and sentences, and works out the dates
 * staff compare an ID with. Two constant tables tie each enum value to its code and label, and the
 * conversions in both directions read them, so a code and its value can't drift apart. The answer
 * builders fill an AgeCheckAnswer, whose passedBecause and refusedBecause then word it. The date
 * functions depend only on their arguments and keep no state.
 */
#include "features/sale/domain/age_check.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

#include "keelson/copy_with.h"

namespace {
struct IdFacts {
  IdShown id;
  const char* code;
  const char* label;
};

// The first row doubles as the fallback in factsOf, so "none" must stay on top; a value without a
// row would read as "None".
constexpr std::array<IdFacts, 8> kIds{{
    {IdShown::none, "none", "None"},
    {IdShown::passport, "passport", "Passport"},
    {IdShown::drivingLicence, "driving_licence", "Driving licence"},
    {IdShown::passCard, "pass_card", "PASS card"},
    {IdShown::citizenCard, "citizen_card", "Citizen card"},
    {IdShown::other, "other", "Other photo ID"},
    {IdShown::looks25, "looks_25", "Looks 25+"},
    {IdShown::looksOver, "looks_over", "Looks over"},
}};

struct ReasonFacts {
  RefusalReason reason;
  const char* code;  // null for a reason the journal has no code for
  const char* label;
};

// The first row is again the fallback. Its null code makes codeOf answer none, and
// refusalReasonFromText has to skip it before comparing, so no text ever reads back as noId.
constexpr std::array<ReasonFacts, 5> kReasons{{
    {RefusalReason::noId, nullptr, "No ID"},
    {RefusalReason::invalid, "invalid", "ID not valid"},
    {RefusalReason::altered, "altered", "ID altered"},
    {RefusalReason::underAge, "under_age", "ID shows under 18"},
    {RefusalReason::born2009OrLater, "born_2009_or_later", "Decline 09"},
}};

const IdFacts& factsOf(IdShown id) {
  for (const auto& facts : kIds)
    if (facts.id == id) return facts;
  return kIds.front();
}

const ReasonFacts& factsOf(RefusalReason reason) {
  for (const auto& facts : kReasons)
    if (facts.reason == reason) return facts;
  return kReasons.front();
}

// The empty check comes first because front() needs at least one character.
QString firstLowered(const QString& text) { return text.isEmpty() ? text : text.front().toLower() + text.mid(1); }
}  // namespace

QString toText(IdShown idShown) { return QString::fromLatin1(factsOf(idShown).code); }

std::optional<IdShown> idShownFromText(const QString& code) {
  for (const auto& facts : kIds)
    if (code == QLatin1String(facts.code)) return facts.id;
  return std::nullopt;
}

QString labelOf(IdShown idShown) { return QString::fromLatin1(factsOf(idShown).label); }

std::optional<QString> codeOf(RefusalReason reason) {
  const char* code = factsOf(reason).code;
  return code ? std::optional<QString>(QString::fromLatin1(code)) : std::nullopt;
}

std::optional<RefusalReason> refusalReasonFromText(const QString& code) {
  for (const auto& facts : kReasons)
    if (facts.code && code == QLatin1String(facts.code)) return facts.reason;
  return std::nullopt;
}

QString labelOf(RefusalReason reason) { return QString::fromLatin1(factsOf(reason).label); }

// An empty optional in the changes can't also ask for a field to be emptied, hence the separate
// clear flags for the three optional fields.
AgeCheckAnswer AgeCheckAnswer::copyWith(const Changes& c) const {
  AgeCheckAnswer a = *this;
  takeChange(a.passed, c.passed);
  takeChange(a.idShown, c.idShown);
  takeChange(a.reason, c.reason, c.clearReason);
  takeChange(a.reasonText, c.reasonText, c.clearReasonText);
  takeChange(a.lookedAge, c.lookedAge, c.clearLookedAge);
  takeChange(a.tobaccoOnly, c.tobaccoOnly);
  return a;
}

std::optional<QString> AgeCheckAnswer::passedBecause() const {
  // A pass from looksOverAnswer(25) carries looks25 and so gets no sentence here, while 30 gives
  // "Looks 30 or over".
  if (!passed || idShown != IdShown::looksOver || !lookedAge) return std::nullopt;
  return QStringLiteral("Looks %1 or over").arg(*lookedAge);
}

std::optional<QString> AgeCheckAnswer::refusedBecause() const {
  if (passed) return std::nullopt;
  // The answer's own text wins over the reason's label, and a refusal with no reason at all reads
  // "No ID".
  const QString text = reasonText.value_or(labelOf(reason.value_or(RefusalReason::noId)));
  if (idShown == IdShown::none) return text;
  return text + QStringLiteral(" · ") + labelOf(idShown) + QStringLiteral(" shown");
}

AgeCheckAnswer dismissedAnswer() { return AgeCheckAnswer{.reason = RefusalReason::noId}; }

AgeCheckAnswer looksOverAnswer(int age) {
  return AgeCheckAnswer{.passed = true, .idShown = age == 25 ? IdShown::looks25 : IdShown::looksOver, .lookedAge = age};
}

AgeCheckAnswer bornLaterAnswer(IdShown idShown) {
  return AgeCheckAnswer{.idShown = idShown,
                        .reason = RefusalReason::born2009OrLater,
                        .reasonText = QStringLiteral("Born 2009 or later, 18+"),
                        .tobaccoOnly = true};
}

QDate bornBy(QDate date, int age) {
  const int year = date.year() - age;
  // Caps the day at the length of the target month: 29/02/2028 less 18 years gives 28/02/2010.
  // Uncapped, 29/02/2010 would be an invalid date and format as empty text.
  const int day = std::min(date.day(), QDate(year, date.month(), 1).daysInMonth());
  return QDate(year, date.month(), day);
}

QString formatBornBy(QDate date, int age) { return bornBy(date, age).toString(QStringLiteral("dd/MM/yyyy")); }

QString ageDateLine(QDate date, int age) { return QStringLiteral("Born on or before ") + formatBornBy(date, age); }

// The cutoff is fixed, so it must agree with the years in youngestTobaccoAge and bornBanNote.
QString tobaccoDateLine() { return QStringLiteral("Born before 01/01/2009"); }

QList<QString> ageDateLines(const QList<std::pair<QString, QString>>& kindAndText) {
  QList<std::pair<QString, QString>> firstOfKind;
  for (const auto& line : kindAndText) {
    // The first text of a kind wins and order is kept. Prefixes are decided after this, so two
    // "Alcohol" entries still give one bare line.
    const bool known =
        std::any_of(firstOfKind.begin(), firstOfKind.end(), [&](const auto& kept) { return kept.first == line.first; });
    if (!known) firstOfKind << line;
  }
  QList<QString> lines;
  for (const auto& [kind, text] : firstOfKind)
    lines << (firstOfKind.size() < 2 ? text : kind + QStringLiteral(": ") + firstLowered(text));
  return lines;
}

QString ageKind(int age, bool bornBan, const std::optional<QString>& categoryName) {
  static const QRegularExpression alcohol(
      QStringLiteral(R"(\b(alcohol|alcoholic|beers?|wines?|spirits?|ciders?|lagers?|ales?|liqueurs?|champagne)\b)"),
      QRegularExpression::CaseInsensitiveOption);
  // The birth-year ban outranks the category name. After it, a blank name gives "18+" for age 18,
  // and whole-word matching makes "Beers & Wines" "Alcohol" but leaves "Sales" as it is.
  if (bornBan) return QStringLiteral("Tobacco");
  if (!categoryName || categoryName->trimmed().isEmpty()) return QStringLiteral("%1+").arg(age);
  if (alcohol.match(*categoryName).hasMatch()) return QStringLiteral("Alcohol");
  return *categoryName;
}

int youngestTobaccoAge(QDate date) {
  // Someone born 31/12/2008 has a birthday only on the year's last day: 18 on 30/12/2027, 19 a day
  // later.
  const bool lastDayOfYear = date.month() == 12 && date.day() == 31;
  return date.year() - (lastDayOfYear ? 2008 : 2009);
}

QString bornBanNote(int lookAge) {
  return QStringLiteral(
             "Born 2009 or later can never buy tobacco. Skip ID only if they clearly look %1 or over. In doubt, "
             "check ID. A pass covers the rest of the sale.")
      .arg(lookAge);
}
