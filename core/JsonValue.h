#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick {

// A JSON value as a document holds it. Objects keep their members in the order read, so that fields a
// reader does not know are written back as they came.
class TJsonValue {
public:
    enum class TKind { Null, Bool, Number, String, Array, Object };
    using TMember = std::pair<std::string, TJsonValue>;

    TJsonValue() = default; // null
    static TJsonValue Bool(bool value);
    static TJsonValue Number(double value);
    static TJsonValue String(std::string value);
    static TJsonValue Array(std::vector<TJsonValue> items = {});
    static TJsonValue Object();

    TKind Kind() const { return m_Kind; }
    bool IsObject() const { return m_Kind == TKind::Object; }
    bool IsArray() const { return m_Kind == TKind::Array; }
    // The value when it is of that kind, else the fallback.
    bool AsBool(bool fallback) const;
    double AsNumber(double fallback) const;
    std::string AsString(const std::string& fallback = {}) const;

    const std::vector<TJsonValue>& Items() const { return m_Items; }
    const std::vector<TMember>& Members() const { return m_Members; }
    // The member of an object; nullptr when there is none.
    const TJsonValue* Find(std::string_view name) const;
    // Replaces the member of that name, or adds it at the end.
    TJsonValue& Set(const std::string& name, TJsonValue value);
    void Remove(std::string_view name);
    void Append(TJsonValue item) { m_Items.push_back(std::move(item)); }

    // The JSON text, indented by two spaces a level.
    std::string Text() const;

    bool operator==(const TJsonValue&) const = default;

private:
    void Write(std::string& out, int depth) const;

    TKind m_Kind = TKind::Null;
    bool m_Bool = false;
    double m_Number = 0;
    std::string m_String;
    std::vector<TJsonValue> m_Items;
    std::vector<TMember> m_Members;
};

// Reads a whole JSON text (RFC 8259, UTF-8). Nothing, with the place and the reason in error ("line 3,
// column 7: a value was expected"), when it is not one; documents nested deeper than 100 levels are refused.
std::optional<TJsonValue> ParseJson(std::string_view text, std::string& error);

} // namespace tarnwick
