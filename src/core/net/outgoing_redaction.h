// The one scrubber of every text that leaves the till for the maker's
// services: crash reports, support tickets, the device log's upload and the
// support snapshot. It takes out card numbers (see `redact`), the till's
// credential and any Authorization value, bearer and other tokens, web
// tokens, long hex keys, and passwords, passcodes, secrets, API keys and
// PINs given as a field or a parameter, and leaves the words around them.
#pragma once

#include <QString>

#include <nlohmann/json.hpp>

[[nodiscard]] QString redactForOutside(const QString& text);
// Every text inside the value, and every value kept under a key that names a
// secret, however deeply nested; the keys, numbers and flags as they are.
[[nodiscard]] nlohmann::ordered_json redactForOutside(const nlohmann::ordered_json& value);
