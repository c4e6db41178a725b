// The cloud services a training runs on: each answers from the till alone,
// so nothing a trainee does reaches the backend. Loyalty look-ups and every
// shared-catalogue and cloud price step fail with the training refusal, which
// the screens show like any other failed cloud call.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/customers/data/prk_repository.h"
#include "features/sale/data/shared_catalogue_repository.h"
#include "features/shift/data/shift_cloud_calls.h"
#include "features/sync/session/sync_status_notifier.h"
#include "keelson/api/api_exception.h"

// What every cloud step answers in training: code "network", no HTTP status.
[[nodiscard]] ApiException trainingRefusal();
inline const QString kTrainingRefusal = QStringLiteral("Not available in training mode.");

// The shift records' cloud calls in training: no open shift in the cloud, the
// default shop-wide Z status, a shop-wide close that closes no till, and a
// new supplier kept with the training's own rows.
[[nodiscard]] ShiftCloudCalls trainingShiftCloud();

// The shop counts as outside the loyalty scheme.
class TrainingLoyalty final : public PrkRepository {
 public:
  QCoro::Task<bool> connected() override;
  QCoro::Task<PrkMember> identify(QString code) override;
  QCoro::Task<QList<PrkMember>> search(QString text) override;
  QCoro::Task<std::optional<PrkMember>> held(QString userId) override;
};

// Nothing is found in the shared catalogue and every cloud check is refused.
class TrainingSharedCatalogue final : public SharedCatalogueRepository {
 public:
  QCoro::Task<std::optional<SharedItem>> findShared(QString code) override;
  QCoro::Task<std::optional<PriceCheckLookup>> lookUpForPriceCheck(QString code) override;
  // Online price checks are switched off in training; asked anyway, refused.
  QCoro::Task<OnlinePrice> checkPriceOnline(QString code) override;
  QCoro::Task<OnlinePrice> checkCommunity(QString code) override;
  QCoro::Task<AddedProduct> addFromPriceCheck(PriceCheckAdd request) override;
  QCoro::Task<QString> makeCategory(QString code, QString actorId, QString categoryName,
                                    QString departmentName) override;
};
