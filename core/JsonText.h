#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick {

// JSON for scripts: values are written as JSON text and put together by name.

// The length of the UTF-8 sequence at text[i]; 0 when the bytes there are not one (overlong forms and
// surrogates are not).
size_t Utf8SequenceLength(std::string_view text, size_t i);
// Appends a code point (at most U+10FFFF) as UTF-8.
void AppendUtf8(std::string& out, uint32_t code);
// A string, quoted; quotes, backslashes and control characters escaped, and bytes
// that are not UTF-8 (a file name may hold any) written as U+FFFD.
std::string JsonString(const std::string& text);
// The shortest form that reads back the same; null when not finite.
std::string JsonNumber(double value);
std::string JsonNumber(int64_t value);
inline std::string JsonNumber(int value) { return JsonNumber(static_cast<int64_t>(value)); }
inline std::string JsonBool(bool value) { return value ? "true" : "false"; }
inline const char* const kJsonNull = "null";
// The items, each already JSON text.
std::string JsonArray(const std::vector<std::string>& items);

// An object's fields in the order added, each value already JSON text.
class TJsonObject {
public:
    TJsonObject& Add(const std::string& name, std::string value);
    std::string Text() const;
    bool Empty() const { return m_Fields.empty(); }

private:
    std::vector<std::pair<std::string, std::string>> m_Fields;
};

} // namespace tarnwick
