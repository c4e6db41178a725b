/*
 * Off Windows every message is left to the default handling.
 */
#include "app/start/till_window_messages.h"

#ifndef _WIN32

bool answerTillWindowMessage(const TillWindowHandles&, void*, std::intptr_t*) { return false; }

#endif
