// The shared domain of age checks: what ID was shown, why a sale was refused,
// the texts that explain an answer, the born-by dates shown to staff, and the
// tobacco rule (nobody born on or after 1 January 2009 may ever buy tobacco).
#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Stored by code (the journal's id shown).
enum class IdShown { none, passport, drivingLicence, passCard, citizenCard, other, looks25, looksOver };

// "none", "passport", "driving_licence", "pass_card", "citizen_card", "other", "looks_25", "looks_over".
QString toText(IdShown idShown);
std::optional<IdShown> idShownFromText(const QString& code);
QString labelOf(IdShown idShown);

// Stored by code; noId has none (the journal then keeps the ID shown).
enum class RefusalReason { noId, invalid, altered, underAge, born2009OrLater };

std::optional<QString> codeOf(RefusalReason reason);
std::optional<RefusalReason> refusalReasonFromText(const QString& code);
QString labelOf(RefusalReason reason);

struct AgeCheckAnswer {
  bool passed = false;
  IdShown idShown = IdShown::none;
  std::optional<RefusalReason> reason{};
  std::optional<QString> reasonText{};  // replaces the reason's label
  std::optional<int> lookedAge{};       // for a pass on looks: the age they clearly look
  bool tobaccoOnly = false;             // 18 or over, but born 2009 or later

  bool operator==(const AgeCheckAnswer&) const = default;

  struct Changes {
    std::optional<bool> passed{};
    std::optional<IdShown> idShown{};
    std::optional<RefusalReason> reason{};
    bool clearReason = false;
    std::optional<QString> reasonText{};
    bool clearReasonText = false;
    std::optional<int> lookedAge{};
    bool clearLookedAge = false;
    std::optional<bool> tobaccoOnly{};
  };
  [[nodiscard]] AgeCheckAnswer copyWith(const Changes& changes) const;

  // "Looks 30 or over" for a pass on looks over an age; none otherwise.
  [[nodiscard]] std::optional<QString> passedBecause() const;
  // The refusal text, with the ID shown ("ID not valid · Passport shown"); none for a pass.
  [[nodiscard]] std::optional<QString> refusedBecause() const;
};

// What a dismissed check dialog answers.
AgeCheckAnswer dismissedAnswer();
// A pass because the customer clearly looks `age` or over.
AgeCheckAnswer looksOverAnswer(int age);
// A tobacco-only refusal: the ID shows 18 or over but born 2009 or later.
AgeCheckAnswer bornLaterAnswer(IdShown idShown);

// The latest birth date of someone who is at least `age` on `date` (29 February
// becomes 28 February in a year that has none).
QDate bornBy(QDate date, int age);
// bornBy as "dd/MM/yyyy".
QString formatBornBy(QDate date, int age);
// "Born on or before dd/MM/yyyy".
QString ageDateLine(QDate date, int age);
// The line for tobacco: "Born before 01/01/2009".
QString tobaccoDateLine();
// One text per kind of restriction: the bare text when only one kind is
// checked, else each prefixed with its kind ("Alcohol: born on or before …").
QList<QString> ageDateLines(const QList<std::pair<QString, QString>>& kindAndText);
// "Tobacco", "Alcohol", the category name, or "18+" without a category.
QString ageKind(int age, bool bornBan, const std::optional<QString>& categoryName);
// The age on `date` of the youngest person allowed tobacco (born 31/12/2008).
int youngestTobaccoAge(QDate date);
// The reminder shown on a tobacco check.
QString bornBanNote(int lookAge);
