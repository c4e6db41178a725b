/*
 * Builds the one sentence for a planned step, starting with its title as given.
 */
#include "keelson/widgets/planned_step.h"

QString plannedStepWords(const QString& title) {
  return title + QStringLiteral(" is planned \u2014 not in this build yet");
}
