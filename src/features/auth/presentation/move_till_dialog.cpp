// The move-till question's texts, and opening it over a screen.
#include "features/auth/presentation/move_till_dialog.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>

#include <stdexcept>
#include <utility>

#include <qcoro/qcorosignal.h>

#include "features/auth/domain/move_till_wording.h"
#include "keelson/widgets/dialog_opening.h"

namespace {

// A stretch of text drawn in one weight. A run given to wordsOf may hold blanks; the pieces that
// come out of it hold none.
struct Piece {
  QString text;
  bool strong;
};

// Splits runs of text at blanks into words; a word may span runs, as a PC's
// name followed by its full stop does.
QVariantList wordsOf(const QList<Piece>& runs) {
  // The runs "on " plain, "Back PC" strong and ". Seen" plain give four words: on, Back, PC with
  // its full stop as two pieces, and Seen.
  QVariantList words;
  QVariantList word;
  QString pending;
  bool pendingStrong = false;
  auto flushPiece = [&] {
    if (pending.isEmpty()) return;
    word.append(QVariantMap{{QStringLiteral("text"), pending}, {QStringLiteral("strong"), pendingStrong}});
    pending.clear();
  };
  auto flushWord = [&] {
    flushPiece();
    // Wrapped in a QVariant so that the word goes in as one nested list; appending the bare list
    // would add its pieces one by one. Blanks in a row leave no empty word.
    if (!word.isEmpty()) words.append(QVariant(word));
    word.clear();
  };
  for (const Piece& run : runs) {
    // Closes the piece before the weight changes, else letters left from the run before would take
    // this run's weight. The word itself stays open.
    flushPiece();
    pendingStrong = run.strong;
    for (const QChar c : run.text) {
      if (c.isSpace()) {
        flushWord();
      } else {
        pending.append(c);
      }
    }
  }
  // The last word has no blank after it to end it.
  flushWord();
  return words;
}

}  // namespace

MoveTillController::MoveTillController(TillChoice till, Instant now, QObject* parent)
    : QObject(parent), _till(std::move(till)), _now(now) {}

QString MoveTillController::title() const {
  return QStringLiteral("Use ") + _till.name + QStringLiteral(" on this PC?");
}

QString MoveTillController::paragraph() const {
  return whereTillIs(_till).text() + lastSeenSentence(_till.lastSeenAt, _now);
}

QVariantList MoveTillController::words() const {
  const TillWhere where = whereTillIs(_till);
  return wordsOf({{where.before, false},
                  {where.deviceName, true},
                  {where.after + lastSeenSentence(_till.lastSeenAt, _now), false}});
}

bool MoveTillController::recent() const { return seenRecently(_till.lastSeenAt, _now); }

// Only records the answer. askToMoveTill resumes on dialogClosed, so a yes counts only when this
// runs before closed().
void MoveTillController::confirm() { _confirmed = true; }

void MoveTillController::closed() { Q_EMIT dialogClosed(); }

QCoro::Task<bool> askToMoveTill(QQuickItem* over, Instant now, TillChoice till) {
  auto* controller = new MoveTillController(std::move(till), now);
  QPointer<QQuickItem> guard = openDialogOver(over, QStringLiteral("Vantrel/Auth/presentation/MoveTillDialog.qml"),
                                              controller, "the move-till question");
  // A QPointer turns null when its object is destroyed, so a controller that is gone reads as a
  // no.
  QPointer<MoveTillController> answer(controller);
  co_await qCoro(controller, &MoveTillController::dialogClosed);
  const bool confirmed = answer && answer->confirmed();
  if (guard) guard->deleteLater();
  co_return confirmed;
}
