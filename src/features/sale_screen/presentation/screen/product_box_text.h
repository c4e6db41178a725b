// The product box's text: what staff see in it, the query searched for once
// typing pauses, and a swiped card's track wiped before any of it shows.
#pragma once

#include <QObject>
#include <QString>

#include "features/sale_screen/presentation/screen/screen_feedback.h"
#include "keelson/platform/clock.h"

class ProductBoxText : public QObject {
  Q_OBJECT

 public:
  // How long typing pauses before the query is searched.
  static constexpr Millis kQueryDelay{250};

  explicit ProductBoxText(const ScreenFeedback& screen, QObject* parent = nullptr);

  // The box's text as it shows.
  [[nodiscard]] QString text() const { return _text; }
  // The text trimmed, as it is searched.
  [[nodiscard]] QString query() const { return _query; }
  // The query once typing paused for kQueryDelay.
  [[nodiscard]] QString debouncedQuery() const { return _debouncedQuery; }

  void setText(const QString& text);
  // Adds typed characters to the end of the text.
  void type(const QString& text);
  void clear();
  // Empties the box where it holds only `code`'s digits, as a scanned or
  // keyed code leaves it.
  void clearIfDigits(const QString& code);
  // Whether the box holds digits only (scanner digits that strayed into it).
  [[nodiscard]] bool holdsDigitsOnly() const;
  // Tells the box to show its text again, as when pasted codes were taken
  // out of it before they showed.
  void showAgain();

  // After a card's track reached the box, the rest of the swipe is
  // swallowed until its Enter or a pause in the keys.
  [[nodiscard]] bool swallowingSwipe() const { return _swallowingSwipe; }
  void endSwipe() { _swallowingSwipe = false; }

  // The screen went away: no query waits to be searched.
  void stop() { _queryTimer.stop(); }

 signals:
  void searchChanged();
  void debouncedQueryChanged();
  // Staff's text became the query `query` (never a card's track).
  void queryEdited(const QString& query);

 private:
  void _setQuery(const QString& text);
  void _clearDebounced();

  const ScreenFeedback& _screen;
  QString _text;
  QString _query;
  QString _debouncedQuery;
  SeamTimer _queryTimer;
  bool _swallowingSwipe = false;
};

// Whether `text` is one or more digits and nothing else.
[[nodiscard]] bool onlyDigits(const QString& text);
