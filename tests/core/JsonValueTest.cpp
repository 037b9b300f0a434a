/*
 * Tests the JSON reader and writer. ParseJson returns an optional value and fills an error string
 * when parsing fails, and Text() writes a value back out. The tests check that text written by
 * Text() parses to an equal value, that object members keep their order, and that each kind of
 * fault produces a message with its line and column.
 */
#include "core/JsonValue.h"

#include <gtest/gtest.h>

#include <string>

using namespace tarnwick;

namespace {

TEST(JsonValue, DocumentsReadBackAsTheyWereWritten)
{
    const char* const texts[] = {
        "null",
        "[true, false, 0, -0.5, 1e-3, 12345678901234, 2.5E+2]",
        R"({"b": 1, "a": {"z": [], "y": {}}, "c": "x"})",
        R"("quote \" backslash \\ slash \/ tab \t line \n nul-free \u0001 é \u00e9 \ud83c\udfac ファイル")",
    };
    for (const char* text : texts) {
        std::string error;
        const std::optional<TJsonValue> value = ParseJson(text, error);
        ASSERT_TRUE(value) << text << ": " << error;
        const std::optional<TJsonValue> again = ParseJson(value->Text(), error);
        ASSERT_TRUE(again) << value->Text() << ": " << error;
        EXPECT_EQ(*again, *value) << text;
    }
    std::string error;
    const std::optional<TJsonValue> object = ParseJson(R"({"b": 1, "a": 2, "c": 3})", error);
    ASSERT_TRUE(object);
    ASSERT_EQ(object->Members().size(), 3u);
    EXPECT_EQ(object->Members()[0].first, "b") << "members keep their order";
    EXPECT_EQ(object->Members()[2].first, "c");
    EXPECT_EQ(ParseJson(R"("\ud83c\udfac")", error)->AsString(), "\xF0\x9F\x8E\xAC");
    EXPECT_EQ(ParseJson("12345678901234", error)->Text(), "12345678901234\n") << "whole numbers stay whole";
}

// Each case must fail with an error containing the listed phrase, counting lines and columns from
// 1. Leading zeros, a bare '.', numbers beyond range, raw control characters, lone surrogates and
// overlong or invalid UTF-8 are rejected. Duplicate member names and text after the document are
// rejected too. Nesting 101 levels deep fails, while the 100 levels checked below pass.
TEST(JsonValue, FaultsAreNamedWithTheirPlace)
{
    const struct {
        std::string Text;
        std::string Error;
    } cases[] = {
        {"", "line 1, column 1: a value was expected"},
        {"{", "line 1, column 2: a member's name in quotes was expected"},
        {"{\n  \"a\": 1,\n  \"b\" 2}", "line 3, column 7: ':' was expected after a member's name"},
        {"[1, 2", "line 1, column 6: ',' or ']' was expected"},
        {"[1,]", "line 1, column 4: a value was expected"},
        {"{\"a\": 1,}", "line 1, column 9: a member's name in quotes was expected"},
        {"{\"a\": 1, \"a\": 2}", "the member \"a\" is named twice"},
        {"01", "line 1, column 1: a value was expected"},
        {"1.", "a digit was expected after '.'"},
        {"1e999", "the number is out of range"},
        {"tru", "a value was expected"},
        {"\"open", "the text ends inside a string"},
        {"\"a\tb\"", "a control character inside a string"},
        {"\"\\x\"", "an unknown escape"},
        {"\"\\u12g4\"", "four hex digits were expected after \\u"},
        {"\"\\ud800\"", "a surrogate pair is cut short"},
        {"\"\\udc00\"", "a surrogate pair is cut short"},
        {"\"\xff\"", "the text is not UTF-8"},
        {"\"\xc0\xaf\"", "the text is not UTF-8"},
        {"{} x", "line 1, column 4: the text goes on after the document's end"},
        {std::string(101, '[') + std::string(101, ']'), "the document is nested too deeply"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseJson(c.Text, error)) << c.Text;
        EXPECT_NE(error.find(c.Error), std::string::npos) << c.Text << ": " << error;
    }
    std::string error;
    EXPECT_TRUE(ParseJson(std::string(100, '[') + std::string(100, ']'), error)) << error;
}

// Set replaces an existing member where it stands, so "a" stays first after its new value, and
// adds a new member at the end. AsNumber returns its fallback when the value is not a number.
TEST(JsonValue, MembersAreSetInPlaceAndAddedAtTheEnd)
{
    TJsonValue object = TJsonValue::Object();
    object.Set("a", TJsonValue::Number(1));
    object.Set("b", TJsonValue::String("x"));
    object.Set("a", TJsonValue::Bool(true));
    EXPECT_EQ(object.Text(), "{\n  \"a\": true,\n  \"b\": \"x\"\n}\n");
    object.Remove("a");
    EXPECT_EQ(object.Find("a"), nullptr);
    EXPECT_EQ(object.Find("b")->AsString(), "x");
    EXPECT_EQ(object.Find("b")->AsNumber(7), 7) << "another kind gives the fallback";
}

} // namespace
