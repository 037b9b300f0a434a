#pragma once

#include <QString>

#include <span>
#include <string>

namespace tarnwick {

// The fixed texts, line by line, that the logic without Qt shows through the message service.
std::span<const char* const> FixedMessageTexts();

// A message's text in the user's language: each line that is one of the fixed texts is translated,
// lines built with names and numbers stay as they are.
QString TranslatedMessage(const std::string& text);

} // namespace tarnwick
