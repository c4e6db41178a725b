/*
 * Keeps the mark of a running training as one JSON object in the local store; `read` takes back
 * what `save` wrote and treats any other shape as no training.
 */
#include "app/training/mode/training_store.h"

QCoro::Task<> TrainingStore::save(std::optional<QString> shiftId, QString staffId) {
  LocalDocument document = LocalDocument::object();
  document["staffId"] = staffId.toStdString();
  document["shiftId"] = shiftId ? LocalDocument(shiftId->toStdString()) : LocalDocument(nullptr);
  co_await _store->writeJson(kDocument, std::move(document));
}

QCoro::Task<std::optional<RunningTraining>> TrainingStore::read() {
  const std::optional<LocalDocument> document = co_await _store->readJson(kDocument);
  if (!document || !document->is_object()) co_return std::nullopt;
  const auto staff = document->find("staffId");
  if (staff == document->end() || !staff->is_string()) co_return std::nullopt;
  RunningTraining running;
  running.staffId = QString::fromStdString(staff->get<std::string>());
  // Only the staff id is required: a shift that is absent, null or not text leaves `shiftId` empty
  // and the training still counts.
  if (const auto shift = document->find("shiftId"); shift != document->end() && shift->is_string()) {
    running.shiftId = QString::fromStdString(shift->get<std::string>());
  }
  co_return running;
}

QCoro::Task<> TrainingStore::clear() { co_await _store->deleteJson(kDocument); }
