// The till actions whose screens are not in this build yet, in one place: a
// Menu tile or action key with no step of its own says so in words staff can
// read ("X report is planned — not in this build yet") instead of doing
// nothing, and a later change finds every one of them here.
#pragma once

#include <QObject>
#include <QString>

#include "features/sale_screen/session/till_collaborators.h"
#include "keelson/widgets/toasts.h"

class PlannedSteps : public QObject, public UnbuiltSteps {
  Q_OBJECT

 public:
  explicit PlannedSteps(QObject* parent = nullptr) : QObject(parent) {}

  void sayPlanned(const QString& title) override;

 signals:
  void said(const QString& message, ToastKind kind);
};
