// What the program reads of its own command line before the application
// proper starts: which kind of window this process is, and the display
// monitor named by "--screen=". Both read the argument text, the arguments as
// one line the way the command line gives them, so a quoted switch keeps its
// spaces.
#pragma once

#include <QString>
#include <QStringList>

// The arguments (without the program name) as one line: joined by spaces, an
// argument holding a space, a tab or a double quote put in double quotes
// with its own quotes escaped.
QString argumentTextOf(const QStringList& arguments);

// Whether the process is the customer's screen: one whole argument of the
// text is exactly "--customer-display" (case-sensitive). Such a process never
// takes the single-till lock, so a switch that merely begins with it, or an
// argument that holds it among other words, counts for nothing.
bool runsAsCustomerDisplay(const QString& argumentText);

// The value of the first "--screen=" in the text: up to the next space, or up
// to the next double quote when the switch itself follows one, or to the end
// of the text when that end never comes. Empty without the switch.
QString screenSwitchValue(const QString& argumentText);
