// The list document (a saved list, the session file): whatever the bytes are,
// reading never breaks; a document that is read is written and read back to
// the same list, and writing it again gives the same text.

#include "core/ListDocument.h"
#include "fuzz/FuzzTargets.h"

namespace tarnwick {

namespace {

bool SameLists(const TListDocument& a, const TListDocument& b)
{
    if (a.ProfileCode != b.ProfileCode || a.ProfileName != b.ProfileName || a.ProfileSettings != b.ProfileSettings ||
        a.Files.size() != b.Files.size())
        return false;
    for (size_t i = 0; i < a.Files.size(); ++i)
        if (!(a.Files[i].Record == b.Files[i].Record) || a.Files[i].Ticked != b.Files[i].Ticked)
            return false;
    return true;
}

} // namespace

int FuzzList(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (const std::optional<TJsonValue> value = ParseJson(text, error)) {
        const std::optional<TJsonValue> again = ParseJson(value->Text(), error);
        TARNWICK_FUZZ_CHECK(again && *again == *value);
    }
    const TListReading reading = ReadListDocument(text, "/lists");
    if (!reading.Document) {
        TARNWICK_FUZZ_CHECK(!reading.Error.empty());
        return 0;
    }
    const std::string written = ListDocumentText(*reading.Document, "/lists");
    const TListReading reread = ReadListDocument(written, "/lists");
    TARNWICK_FUZZ_CHECK(reread.Document && reread.Skipped.empty());
    TARNWICK_FUZZ_CHECK(SameLists(*reread.Document, *reading.Document));
    TARNWICK_FUZZ_CHECK(ListDocumentText(*reread.Document, "/lists") == written);
    return 0;
}

} // namespace tarnwick

TARNWICK_FUZZ_ENTRY(tarnwick::FuzzList)
