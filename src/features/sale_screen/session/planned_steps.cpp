/*
 * Hands a planned step's wording to whoever listens to the said signal.
 */
#include "features/sale_screen/session/planned_steps.h"

#include "keelson/widgets/planned_step.h"

void PlannedSteps::sayPlanned(const QString& title) { emit said(plannedStepWords(title), kPlannedStepKind); }
