/*
 * Answers training's cloud requests without making a call. Questions that have an empty answer,
 * such as whether loyalty is connected or a shared item exists, get no or nothing; the other
 * look-ups and changes fail with one shared refusal.
 */
#include "app/training/devices/training_services.h"

ApiException trainingRefusal() { return ApiException(QStringLiteral("network"), kTrainingRefusal); }

ShiftCloudCalls trainingShiftCloud() { return localOnlyShiftCloud(); }

// --- TrainingLoyalty ---

QCoro::Task<bool> TrainingLoyalty::connected() { co_return false; }

QCoro::Task<PrkMember> TrainingLoyalty::identify(QString) {
  // Thrown inside a coroutine, so the refusal is held in the task and reaches the caller at
  // co_await, not at the call. The co_return below is not reached, but it is what makes this a
  // coroutine; the other refusing methods depend on it in the same way.
  throw trainingRefusal();
  co_return PrkMember{};
}

QCoro::Task<QList<PrkMember>> TrainingLoyalty::search(QString) {
  throw trainingRefusal();
  co_return QList<PrkMember>{};
}

QCoro::Task<std::optional<PrkMember>> TrainingLoyalty::held(QString) { co_return std::nullopt; }

// --- TrainingSharedCatalogue ---

QCoro::Task<std::optional<SharedItem>> TrainingSharedCatalogue::findShared(QString) { co_return std::nullopt; }

QCoro::Task<std::optional<PriceCheckLookup>> TrainingSharedCatalogue::lookUpForPriceCheck(QString) {
  throw trainingRefusal();
  co_return std::nullopt;
}

QCoro::Task<OnlinePrice> TrainingSharedCatalogue::checkPriceOnline(QString) {
  throw trainingRefusal();
  co_return OnlinePrice{};
}

QCoro::Task<OnlinePrice> TrainingSharedCatalogue::checkCommunity(QString) {
  throw trainingRefusal();
  co_return OnlinePrice{};
}

QCoro::Task<AddedProduct> TrainingSharedCatalogue::addFromPriceCheck(PriceCheckAdd) {
  throw trainingRefusal();
  co_return AddedProduct{};
}

QCoro::Task<QString> TrainingSharedCatalogue::makeCategory(QString, QString, QString, QString) {
  throw trainingRefusal();
  co_return QString();
}
