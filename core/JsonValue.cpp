/*
 * Holds a JSON value as a tagged record and moves it to and from text. Factories set the kind, the
 * As accessors return the fallback whenever the kind differs, and an object keeps its members in
 * insertion order in a vector searched linearly. Write prints with two-space indentation,
 * recursing into items and members. ParseJson runs TJsonReader, whose Value dispatches on the next
 * character to the object, array, string, literal and number readers; the first Fail records a
 * reason, every reader then unwinds by returning false or nullopt, and Document prefixes the line
 * and column where reading stopped.
 */
#include "core/JsonValue.h"

#include "core/JsonText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tarnwick {

TJsonValue TJsonValue::Bool(bool value)
{
    TJsonValue result;
    result.m_Kind = TKind::Bool;
    result.m_Bool = value;
    return result;
}

TJsonValue TJsonValue::Number(double value)
{
    TJsonValue result;
    result.m_Kind = TKind::Number;
    // NaN and infinities become 0, so a stored number can always be written as a JSON number.
    result.m_Number = std::isfinite(value) ? value : 0;
    return result;
}

TJsonValue TJsonValue::String(std::string value)
{
    TJsonValue result;
    result.m_Kind = TKind::String;
    result.m_String = std::move(value);
    return result;
}

TJsonValue TJsonValue::Array(std::vector<TJsonValue> items)
{
    TJsonValue result;
    result.m_Kind = TKind::Array;
    result.m_Items = std::move(items);
    return result;
}

TJsonValue TJsonValue::Object()
{
    TJsonValue result;
    result.m_Kind = TKind::Object;
    return result;
}

// No conversion is made: a string "true" or the number 1 gives the fallback.
bool TJsonValue::AsBool(bool fallback) const { return m_Kind == TKind::Bool ? m_Bool : fallback; }

double TJsonValue::AsNumber(double fallback) const { return m_Kind == TKind::Number ? m_Number : fallback; }

std::string TJsonValue::AsString(const std::string& fallback) const
{
    return m_Kind == TKind::String ? m_String : fallback;
}

// Exact, case-sensitive match on the first member with the name; null when there is none,
// including when the value has no members.
const TJsonValue* TJsonValue::Find(std::string_view name) const
{
    for (const TMember& member : m_Members)
        if (member.first == name)
            return &member.second;
    return nullptr;
}

TJsonValue& TJsonValue::Set(const std::string& name, TJsonValue value)
{
    // Turns the value into an object; an existing member is replaced in place and keeps its
    // position, and a new one goes to the end. The returned reference points into m_Members, so a
    // later Set that appends can invalidate it.
    m_Kind = TKind::Object;
    for (TMember& member : m_Members)
        if (member.first == name)
            return member.second = std::move(value);
    return m_Members.emplace_back(name, std::move(value)).second;
}

void TJsonValue::Remove(std::string_view name)
{
    // Removes every member with that name; nothing happens when there is none.
    std::erase_if(m_Members, [name](const TMember& member) { return member.first == name; });
}

std::string TJsonValue::Text() const
{
    std::string out;
    Write(out, 0);
    return out + "\n";
}

void TJsonValue::Write(std::string& out, int depth) const
{
    // Each level indents two spaces: a line at depth 2 starts with four.
    const auto newLine = [&out](int level) { out += '\n' + std::string(static_cast<size_t>(level) * 2, ' '); };
    switch (m_Kind) {
    case TKind::Null: out += kJsonNull; break;
    case TKind::Bool: out += JsonBool(m_Bool); break;
    case TKind::Number:
        // Whole numbers as integers: times in microseconds and sizes read back exactly.
        if (std::trunc(m_Number) == m_Number && std::fabs(m_Number) < 9007199254740992.0)
            out += JsonNumber(static_cast<int64_t>(m_Number));
        else
            out += JsonNumber(m_Number);
        break;
    case TKind::String: out += JsonString(m_String); break;
    case TKind::Array:
        out += '[';
        for (size_t i = 0; i < m_Items.size(); ++i) {
            out += i ? "," : "";
            newLine(depth + 1);
            m_Items[i].Write(out, depth + 1);
        }
        // An empty container prints as "[]" or "{}" with no line break inside.
        if (!m_Items.empty())
            newLine(depth);
        out += ']';
        break;
    case TKind::Object:
        out += '{';
        for (size_t i = 0; i < m_Members.size(); ++i) {
            out += i ? "," : "";
            newLine(depth + 1);
            out += JsonString(m_Members[i].first) + ": ";
            m_Members[i].second.Write(out, depth + 1);
        }
        if (!m_Members.empty())
            newLine(depth);
        out += '}';
        break;
    }
}

namespace {

// Nesting limit that bounds the recursion. Value(0) reads the top and each container's contents
// are read one level deeper, so 100 nested arrays are accepted and 101 fail.
constexpr int kDeepest = 100;

// A recursive-descent reader over the whole text; the first fault ends it.
class TJsonReader {
public:
    explicit TJsonReader(std::string_view text) : m_Text(text) {}

    std::optional<TJsonValue> Document(std::string& error)
    {
        // Whitespace is allowed before and after the value; anything else after it is an error.
        SkipSpace();
        std::optional<TJsonValue> value = Value(0);
        if (value) {
            SkipSpace();
            if (m_At < m_Text.size())
                Fail("the text goes on after the document's end");
        }
        if (!m_Error.empty()) {
            error = Place() + m_Error;
            return std::nullopt;
        }
        return value;
    }

private:
    bool Fail(const std::string& reason)
    {
        // Only the first reason is kept, and the result is always false, so a reader can end with
        // return Fail(...).
        if (m_Error.empty())
            m_Error = reason;
        return false;
    }
    std::string Place() const
    {
        // Lines and columns count from 1 up to m_At; a column counts bytes, so a two-byte UTF-8
        // letter advances it by two.
        size_t line = 1, column = 1;
        for (size_t i = 0; i < m_At && i < m_Text.size(); ++i)
            if (m_Text[i] == '\n')
                ++line, column = 1;
            else
                ++column;
        return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
    }
    bool AtEnd() const { return m_At >= m_Text.size(); }
    // At the end Peek gives '\0', which matches no case in Value and so is reported as a missing
    // value.
    char Peek() const { return AtEnd() ? '\0' : m_Text[m_At]; }
    void SkipSpace()
    {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
            ++m_At;
    }
    bool Literal(std::string_view word)
    {
        // substr stops at the end of the text, so "tru" at the end compares short and fails.
        if (m_Text.substr(m_At, word.size()) != word)
            return Fail("a value was expected");
        m_At += word.size();
        return true;
    }

    std::optional<TJsonValue> Value(int depth)
    {
        if (depth >= kDeepest) {
            Fail("the document is nested too deeply");
            return std::nullopt;
        }
        switch (Peek()) {
        case '{': return ObjectValue(depth);
        case '[': return ArrayValue(depth);
        case '"': {
            std::string text;
            if (!StringText(text))
                return std::nullopt;
            return TJsonValue::String(std::move(text));
        }
        case 't': return Literal("true") ? std::optional(TJsonValue::Bool(true)) : std::nullopt;
        case 'f': return Literal("false") ? std::optional(TJsonValue::Bool(false)) : std::nullopt;
        case 'n': return Literal("null") ? std::optional(TJsonValue()) : std::nullopt;
        // Everything else, including '-', digits and stray characters, goes to the number reader,
        // which reports "a value was expected" when no digit follows.
        default: return NumberValue();
        }
    }

    // Items separated by commas up to the closing character; item reads one.
    template <typename TItem>
    bool Sequence(char closing, const char* expected, TItem item)
    {
        // Callers arrive with Peek on the opening bracket or brace.
        ++m_At; // the opening character
        SkipSpace();
        // A trailing comma such as "[1,]" fails, because after the comma item is asked to read the
        // closing character.
        if (Peek() == closing) {
            ++m_At;
            return true;
        }
        for (;;) {
            SkipSpace();
            if (!item())
                return false;
            SkipSpace();
            if (Peek() == closing) {
                ++m_At;
                return true;
            }
            if (Peek() != ',')
                return Fail(expected);
            ++m_At;
        }
    }

    bool Member(TJsonValue& object, int depth)
    {
        std::string name;
        if (Peek() != '"')
            return Fail("a member's name in quotes was expected");
        if (!StringText(name))
            return false;
        SkipSpace();
        if (Peek() != ':')
            return Fail("':' was expected after a member's name");
        ++m_At;
        SkipSpace();
        std::optional<TJsonValue> value = Value(depth + 1);
        if (!value)
            return false;
        // A repeated name is an error rather than last-wins; the check follows the value, so the
        // reported position is after it.
        if (object.Find(name))
            return Fail("the member \"" + name + "\" is named twice");
        object.Set(name, std::move(*value));
        return true;
    }

    std::optional<TJsonValue> ObjectValue(int depth)
    {
        TJsonValue object = TJsonValue::Object();
        if (!Sequence('}', "',' or '}' was expected", [&] { return Member(object, depth); }))
            return std::nullopt;
        return object;
    }

    std::optional<TJsonValue> ArrayValue(int depth)
    {
        TJsonValue array = TJsonValue::Array();
        const auto item = [&] {
            std::optional<TJsonValue> value = Value(depth + 1);
            if (value)
                array.Append(std::move(*value));
            return value.has_value();
        };
        if (!Sequence(']', "',' or ']' was expected", item))
            return std::nullopt;
        return array;
    }

    std::optional<TJsonValue> NumberValue()
    {
        const size_t start = m_At;
        if (Peek() == '-')
            ++m_At;
        const auto digits = [this] {
            const size_t from = m_At;
            while (Peek() >= '0' && Peek() <= '9')
                ++m_At;
            return m_At - from;
        };
        const size_t whole = digits();
        // Leading zeros are refused: "012" has three digits starting with '0'. m_At returns to the
        // start so the error points at the number; "-" alone and "+1" have no digits and fail the
        // same way.
        if (whole == 0 || (whole > 1 && m_Text[m_At - whole] == '0')) {
            m_At = start;
            Fail("a value was expected");
            return std::nullopt;
        }
        if (Peek() == '.') {
            ++m_At;
            if (digits() == 0)
                return Fail("a digit was expected after '.'"), std::nullopt;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++m_At;
            if (Peek() == '+' || Peek() == '-')
                ++m_At;
            if (digits() == 0)
                return Fail("a digit was expected in the exponent"), std::nullopt;
        }
        double value = 0;
        // Only the span checked above goes to from_chars; a value too large for a double, such as
        // 1e400, is refused rather than becoming infinity.
        const std::from_chars_result read = std::from_chars(m_Text.data() + start, m_Text.data() + m_At, value);
        if (read.ec != std::errc() || !std::isfinite(value))
            return Fail("the number is out of range"), std::nullopt;
        return TJsonValue::Number(value);
    }

    // Four hex digits after "\u".
    bool HexQuad(uint32_t& code)
    {
        code = 0;
        // On a bad digit m_At still points at it, since the increment runs only after a digit is
        // taken.
        for (int i = 0; i < 4; ++i, ++m_At) {
            const char c = Peek();
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                return Fail("four hex digits were expected after \\u");
            code = code * 16 + static_cast<uint32_t>(digit);
        }
        return true;
    }

    bool Escape(std::string& out)
    {
        const char c = Peek();
        ++m_At;
        switch (c) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        // m_At steps back so the error points at the letter after the backslash.
        default: --m_At; return Fail("an unknown escape");
        }
        uint32_t code = 0;
        if (!HexQuad(code))
            return false;
        // A high surrogate must be followed by a second escape holding a low one; the two combine,
        // e.g. d83d and de00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (code >= 0xD800 && code <= 0xDBFF) {
            uint32_t low = 0;
            if (m_Text.substr(m_At, 2) != "\\u")
                return Fail("a surrogate pair is cut short");
            m_At += 2;
            if (!HexQuad(low))
                return false;
            if (low < 0xDC00 || low > 0xDFFF)
                return Fail("a surrogate pair is cut short");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return Fail("a surrogate pair is cut short");
        }
        AppendUtf8(out, code);
        return true;
    }

    bool StringText(std::string& out)
    {
        ++m_At; // "
        for (;;) {
            if (AtEnd())
                return Fail("the text ends inside a string");
            const char c = Peek();
            if (c == '"') {
                ++m_At;
                return true;
            }
            // Raw control bytes, tab and LF included, must be escaped inside a string.
            if (static_cast<unsigned char>(c) < 0x20)
                return Fail("a control character inside a string");
            if (c == '\\') {
                ++m_At;
                if (!Escape(out))
                    return false;
                continue;
            }
            if (static_cast<unsigned char>(c) >= 0x80) {
                // Valid multi-byte sequences are copied unchanged; invalid UTF-8 ends the parse
                // instead of being replaced as JsonString does.
                const size_t length = Utf8SequenceLength(m_Text, m_At);
                if (length == 0)
                    return Fail("the text is not UTF-8");
                out.append(m_Text.substr(m_At, length));
                m_At += length;
                continue;
            }
            out += c;
            ++m_At;
        }
    }

    std::string_view m_Text;
    size_t m_At = 0;
    std::string m_Error;
};

} // namespace

std::optional<TJsonValue> ParseJson(std::string_view text, std::string& error)
{
    // error is cleared first, so an empty error after a returned value means success.
    error.clear();
    return TJsonReader(text).Document(error);
}

} // namespace tarnwick
