/*
 * Turns an ID check plan into the texts and chips of the age check dialog, and one tapped chip
 * into one answer. open() stores the plan and the callback, the getters work out what to show from
 * that plan, and decide() looks the tapped key up through answerOf(). The callback is taken out of
 * its field before it is called, so each one runs at most once, whether the check ends by a tap,
 * by dismiss() or by another open().
 */
#include "features/sale_screen/presentation/screen/age_check_prompt.h"

#include <QVariantMap>

#include <utility>

namespace {

struct IdName {
  IdShown id;
  const char* name;
};

// The chips and answerOf() both build their keys from this table, so a name changed here changes
// on both sides. The verified and born-later columns share it and differ only in the key's prefix.
constexpr IdName kPhotoIds[] = {{IdShown::passport, "passport"},
                                {IdShown::drivingLicence, "drivingLicence"},
                                {IdShown::passCard, "passCard"},
                                {IdShown::citizenCard, "citizenCard"},
                                {IdShown::other, "other"}};

struct ReasonName {
  RefusalReason reason;
  const char* name;
};

constexpr ReasonName kReasons[] = {{RefusalReason::noId, "noId"},
                                   {RefusalReason::invalid, "invalid"},
                                   {RefusalReason::altered, "altered"},
                                   {RefusalReason::underAge, "underAge"}};

QVariantMap chip(const QString& key, const QString& label) {
  return {{QStringLiteral("key"), key}, {QStringLiteral("label"), label}};
}

const QString kVerified = QStringLiteral("id-shown-IdShown.");
const QString kBornLater = QStringLiteral("born-later-IdShown.");
const QString kRefused = QStringLiteral("refusal-reason-RefusalReason.");

}  // namespace

void AgeCheckPrompt::open(const IdCheckPlan& plan, std::function<void(const AgeCheckAnswer&)> onAnswer) {
  // A check still waiting is never left without an answer.
  if (auto waiting = std::exchange(_onAnswer, nullptr)) waiting(dismissedAnswer());
  _plan = plan;
  _decided.clear();
  _onAnswer = std::move(onAnswer);
  _shown = true;
  emit changed();
}

void AgeCheckPrompt::dismiss() {
  if (!_shown) return;
  // Hidden and signalled before the callback runs, so a callback that opens the next check doesn't
  // have it hidden again here.
  _shown = false;
  emit changed();
  // A check that ends without a tap is a refusal for no ID.
  if (auto onAnswer = std::exchange(_onAnswer, nullptr)) onAnswer(dismissedAnswer());
}

QVariantList AgeCheckPrompt::others() const {
  QVariantList out;
  for (const RestrictedItem& item : _plan.others.mid(0, 3)) {
    // Upper case comes first so that the prefix test below also matches a tag stored in lower
    // case.
    const QString tag = item.tag.toUpper();
    out << QVariantMap{{QStringLiteral("tag"), tag},
                       {QStringLiteral("name"), item.name},
                       {QStringLiteral("tobacco"), tag.startsWith(QStringLiteral("TOBACCO"))},
                       {QStringLiteral("status"), QStringLiteral("Cleared")}};
  }
  return out;
}

QString AgeCheckPrompt::heading() const {
  // Several lines win over the birth-date ban in the heading; the ban's note still shows through
  // bornNote().
  if (_plan.severalLines) return QStringLiteral("ID check");
  if (_plan.askBan) return QStringLiteral("Decline 09");
  return QStringLiteral("Does the customer look %1 or over?").arg(lookAge());
}

QString AgeCheckPrompt::bornNote() const {
  if (!_plan.askBan) return {};
  return QStringLiteral(
             "Born 2009 or later can never buy tobacco. Skip ID only if they clearly look %1 or over. In doubt, check "
             "ID. A pass covers the rest of the sale.")
      .arg(lookAge());
}

QVariantList AgeCheckPrompt::verifiedChips() const {
  // The key says looks25 whatever age the plan asks for. With a look age of 30 the label reads
  // "Looks 30 or over", the key is unchanged, and answerOf() passes 30 on.
  QVariantList out{chip(kVerified + QStringLiteral("looks25"), QStringLiteral("Looks %1 or over").arg(lookAge()))};
  for (const IdName& id : kPhotoIds) out << chip(kVerified + QLatin1String(id.name), labelOf(id.id));
  return out;
}

QVariantList AgeCheckPrompt::bornLaterChips() const {
  QVariantList out;
  if (!_plan.askBan) return out;
  for (const IdName& id : kPhotoIds) out << chip(kBornLater + QLatin1String(id.name), labelOf(id.id));
  return out;
}

QVariantList AgeCheckPrompt::refusalChips() const {
  QVariantList out;
  for (const ReasonName& reason : kReasons) out << chip(kRefused + QLatin1String(reason.name), labelOf(reason.reason));
  return out;
}

std::optional<AgeCheckAnswer> AgeCheckPrompt::answerOf(const QString& key) const {
  if (key == kVerified + QStringLiteral("looks25")) return looksOverAnswer(lookAge());
  for (const IdName& id : kPhotoIds) {
    if (key == kVerified + QLatin1String(id.name)) return AgeCheckAnswer{.passed = true, .idShown = id.id};
    // These chips are offered only under the ban, so without it their keys count as unknown.
    if (_plan.askBan && key == kBornLater + QLatin1String(id.name)) return bornLaterAnswer(id.id);
  }
  for (const ReasonName& reason : kReasons)
    if (key == kRefused + QLatin1String(reason.name)) return AgeCheckAnswer{.reason = reason.reason};
  return std::nullopt;
}

void AgeCheckPrompt::decide(const QString& key) {
  // _decided keeps the tapped key until the next open(), so a second tap finds the check both
  // hidden and decided.
  if (!_shown || !_decided.isEmpty()) return;
  const auto answer = answerOf(key);
  // An unknown key leaves the check open and its callback still waiting.
  if (!answer) return;
  _decided = key;
  _shown = false;
  emit changed();
  if (auto onAnswer = std::exchange(_onAnswer, nullptr)) onAnswer(*answer);
}
