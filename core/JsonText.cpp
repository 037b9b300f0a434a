/*
 * Builds JSON text from C++ values: strings are escaped and checked byte by byte with the UTF-8
 * helpers, numbers and booleans become literals, and arrays and objects join items that are
 * already JSON text without checking them. The same UTF-8 helpers serve the reader in
 * JsonValue.cpp to validate input and to produce output from escapes.
 */
#include "core/JsonText.h"

#include <charconv>
#include <cmath>

namespace tarnwick {

// Requires i < text.size(). A lead byte of 0xC0, 0xC1, above 0xF4, or a continuation byte in lead
// position falls to the final else. Example: C3 A9 gives code (0x03 << 6) | 0x29 = 0xE9 and length
// 2.
size_t Utf8SequenceLength(std::string_view text, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    uint32_t code = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, code = lead & 0x07;
    else
        return 0;
    // A sequence cut off by the end of the text is not UTF-8.
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond Unicode are not UTF-8.
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
        return 0;
    return length;
}

void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // Example U+20AC: 0xE0 | 0x2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string JsonString(const std::string& text)
{
    std::string result = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const size_t length = Utf8SequenceLength(text, i);
            // A bad byte becomes U+FFFD and only that one byte is skipped, so the next byte is
            // examined again as a possible start.
            result += length == 0 ? "\xEF\xBF\xBD" : text.substr(i, length);
            i += length == 0 ? 1 : length;
            continue;
        }
        switch (c) {
        case '"': result += "\\\""; break;
        case '\\': result += "\\\\"; break;
        case '\n': result += "\\n"; break;
        case '\r': result += "\\r"; break;
        case '\t': result += "\\t"; break;
        case '\b': result += "\\b"; break;
        case '\f': result += "\\f"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                static const char digits[] = "0123456789abcdef";
                result += "\\u00";
                result += digits[c >> 4];
                result += digits[c & 0xF];
            } else
                result += static_cast<char>(c);
        }
        ++i;
    }
    return result + "\"";
}

std::string JsonNumber(double value)
{
    // JSON has no literal for NaN or infinity.
    if (!std::isfinite(value))
        return kJsonNull;
    char buffer[32];
    // to_chars without a format gives the shortest text that reads back as the same double, which
    // fits in the 32-byte buffer.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

std::string JsonNumber(int64_t value) { return std::to_string(value); }

std::string JsonArray(const std::vector<std::string>& items)
{
    // An empty vector gives "[]"; items are joined with commas unchanged.
    std::string result = "[";
    for (size_t i = 0; i < items.size(); ++i)
        result += (i > 0 ? "," : "") + items[i];
    return result + "]";
}

TJsonObject& TJsonObject::Add(const std::string& name, std::string value)
{
    m_Fields.emplace_back(name, std::move(value));
    return *this;
}

std::string TJsonObject::Text() const
{
    std::string result = "{";
    for (size_t i = 0; i < m_Fields.size(); ++i)
        result += (i > 0 ? "," : "") + JsonString(m_Fields[i].first) + ":" + m_Fields[i].second;
    return result + "}";
}

} // namespace tarnwick
