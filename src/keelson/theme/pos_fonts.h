// The till's own faces: they ship inside the application and are registered
// with the text engine once at start-up; nothing is ever fetched.
#pragma once

#include <QString>

// Family names under which the faces are registered.
inline const QString kInterfaceFamily = QStringLiteral("Instrument Sans");
// Instrument Sans with its digits (and the few signs that have one) mapped to
// their tabular forms, so amounts line up in columns. Derived at build time.
inline const QString kTabularFamily = QStringLiteral("Instrument Sans Tabular");
inline const QString kReceiptFamily = QStringLiteral("IBM Plex Mono");
inline const QString kIconFamily = QStringLiteral("Material Icons");
inline const QString kOutlinedIconFamily = QStringLiteral("Material Icons Outlined");

// Registers every bundled face and makes the interface face the application's
// default. Call once at process start, before anything is drawn; later calls do
// nothing. False when a face could not be registered (the text engine then
// falls back to a system face).
bool useBundledFonts();

// Whether the receipt face is registered at weights 500 and 700. Registers the
// bundled faces first when start-up has not; a failure is logged once and the
// receipt is drawn with whatever face the text engine falls back to.
bool receiptFontReady();
