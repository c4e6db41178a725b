// The online and community checks of one barcode for one form: asks the
// catalogues a check source names side by side, keeps each answer as it
// comes, knows which side still waits, and drops answers of an earlier
// barcode or an earlier run. Draws nothing; the form builds its chip and its
// results grid from it, and it lives as long as the form.
#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/product_check/domain/check_results.h"
#include "features/product_check/domain/check_source.h"
#include "features/sale/data/answer_stream.h"
#include "features/sale/domain/online_price.h"

// The form a check runs for: where its sides are asked, whether it still
// wants the answers, and what it is told as they come.
class CheckForm {
 public:
  // Opens one side's answers for a code.
  virtual AnswerStream<OnlinePrice> openSide(const QString& side, const QString& code) = 0;
  // Whether the form is still shown and still shows this code.
  [[nodiscard]] virtual bool stillShows(const QString& code) const = 0;
  // After every change of the checks' state.
  virtual void checkStateChanged() = 0;
  // With each answer kept, as `answerOf` gives it.
  virtual void answerKept(const std::optional<OnlinePrice>& answer) = 0;

 protected:
  ~CheckForm() = default;
};

class ProductChecks {
 public:
  // What a form says when every side of a run failed.
  static inline const QString kAllFailedWords = QStringLiteral("We can’t check right now. Try again.");

  // The checks live inside `form` and are told nothing once they are gone.
  explicit ProductChecks(CheckForm& form);
  ~ProductChecks();
  ProductChecks(const ProductChecks&) = delete;
  ProductChecks& operator=(const ProductChecks&) = delete;

  // Asks the sides of the run's source; false when every side asked failed
  // while the run was still current. Does nothing while a side is busy.
  QCoro::Task<bool> run(CheckSource source, QString code);
  // Forgets everything; answers still on their way are dropped.
  void reset();
  // Forgets the answers of another code than the one now on the form.
  void barcodeIs(const QString& code);

  // The source of the last run; none before the first and after a reset.
  [[nodiscard]] std::optional<CheckSource> source() const;
  // The sides of the last run, online first.
  [[nodiscard]] QList<QString> asked() const;
  [[nodiscard]] bool busy() const;
  [[nodiscard]] bool busyIn(const QString& side) const;
  // The side's answer; the community's never carries product details.
  [[nodiscard]] std::optional<OnlinePrice> answerOf(const QString& side) const;
  [[nodiscard]] std::optional<OnlinePrice> online() const { return answerOf(kOnlineSide); }
  // The asked sides whose answer knows the product.
  [[nodiscard]] QList<QString> knownIn() const;
  [[nodiscard]] bool found() const;
  // The chip's words: none before any check, "Checking…" while one runs,
  // then what was found.
  [[nodiscard]] std::optional<QString> chip() const;
  // The VAT and ID check rows the results grid has begun to show.
  [[nodiscard]] std::set<BothRow>& shownRuleRows();

 private:
  struct State;
  static QCoro::Task<> readSide(std::shared_ptr<State> state, QString code, QString side, int generation,
                                std::shared_ptr<int> failures);
  static std::optional<OnlinePrice> answerIn(const State& state, const QString& side);

  std::shared_ptr<State> _state;
};
