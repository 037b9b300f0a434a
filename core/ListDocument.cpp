#include "core/ListDocument.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>

namespace tarnwick {

namespace {

constexpr char kFormatName[] = "tarnwick list";

// ---- Paths ------------------------------------------------------------------------

std::string StoredPath(const std::string& path, const std::string& folder)
{
    if (folder.empty() || path.empty())
        return path;
    const std::filesystem::path relative =
        std::filesystem::path(path).lexically_normal().lexically_relative(std::filesystem::path(folder).lexically_normal());
    if (relative.empty() || *relative.begin() == "..")
        return path;
    return relative.generic_string();
}

std::string ReadPath(const std::string& stored, const std::string& folder)
{
    const std::filesystem::path path(stored);
    if (stored.empty() || path.is_absolute() || folder.empty())
        return stored;
    return (std::filesystem::path(folder) / path).lexically_normal().string();
}

// ---- Values -----------------------------------------------------------------------

TJsonValue Number(double value) { return TJsonValue::Number(value); }

// A whole number within the range, else the fallback: a hand-edited or damaged value never overflows.
int64_t WholeOf(const TJsonValue* value, int64_t fallback, int64_t lowest, int64_t highest)
{
    if (!value)
        return fallback;
    const double number = value->AsNumber(static_cast<double>(fallback));
    if (!(number >= static_cast<double>(lowest) && number <= static_cast<double>(highest)))
        return fallback;
    return static_cast<int64_t>(std::llround(number));
}

int IntOf(const TJsonValue& object, const char* name, int fallback, int lowest = INT32_MIN, int highest = INT32_MAX)
{
    return static_cast<int>(WholeOf(object.Find(name), fallback, lowest, highest));
}

bool BoolOf(const TJsonValue& object, const char* name, bool fallback)
{
    const TJsonValue* value = object.Find(name);
    return value ? value->AsBool(fallback) : fallback;
}

std::string StringOf(const TJsonValue& object, const char* name, const std::string& fallback = {})
{
    const TJsonValue* value = object.Find(name);
    return value ? value->AsString(fallback) : fallback;
}

const TJsonValue& ObjectOf(const TJsonValue& object, const char* name)
{
    static const TJsonValue empty = TJsonValue::Object();
    const TJsonValue* value = object.Find(name);
    return value && value->IsObject() ? *value : empty;
}

// Seconds in the document, microseconds in the record.
TJsonValue Seconds(int64_t microseconds) { return Number(static_cast<double>(microseconds) / 1e6); }
int64_t MicrosecondsOf(const TJsonValue& object, const char* name)
{
    const TJsonValue* value = object.Find(name);
    const double seconds = value ? value->AsNumber(0) : 0;
    return seconds >= 0 && seconds < 1e9 ? std::llround(seconds * 1e6) : 0;
}

// An object of named numbers, in the order given.
TJsonValue Numbers(std::initializer_list<std::pair<const char*, double>> members)
{
    TJsonValue object = TJsonValue::Object();
    for (const auto& [name, value] : members)
        object.Set(name, Number(value));
    return object;
}

// Left, top, right, bottom of a crop.
TJsonValue Edges(int left, int top, int right, int bottom)
{
    return Numbers({{"left", left}, {"top", top}, {"right", right}, {"bottom", bottom}});
}
void ReadEdges(const TJsonValue& edges, int& left, int& top, int& right, int& bottom)
{
    left = IntOf(edges, "left", 0, 0);
    top = IntOf(edges, "top", 0, 0);
    right = IntOf(edges, "right", 0, 0);
    bottom = IntOf(edges, "bottom", 0, 0);
}

TJsonValue Rectangle(int left, int top, int width, int height)
{
    return Numbers({{"left", left}, {"top", top}, {"width", width}, {"height", height}});
}
void ReadRectangle(const TJsonValue& rectangle, int32_t& left, int32_t& top, int32_t& width, int32_t& height)
{
    left = IntOf(rectangle, "left", 0);
    top = IntOf(rectangle, "top", 0);
    width = IntOf(rectangle, "width", 0, 0);
    height = IntOf(rectangle, "height", 0, 0);
}

// ---- Watermarks -------------------------------------------------------------------

TJsonValue WatermarkObject(const TWmRec& mark, TJsonValue object, const std::string& folder)
{
    object.Set("kind", TJsonValue::String(mark.Kind == wkImage ? "picture" : "text"));
    object.Set("text", TJsonValue::String(mark.Text));
    TJsonValue font = TJsonValue::Object();
    font.Set("name", TJsonValue::String(mark.Font.Name));
    font.Set("size", Number(mark.Font.Size));
    font.Set("style", Number(mark.Font.Style));
    font.Set("color", Number(mark.Font.Color));
    object.Set("font", std::move(font));
    object.Set("text_place", Rectangle(mark.TextLeft, mark.TextTop, mark.TextWidth, mark.TextHeight));
    object.Set("text_opacity", Number(mark.TextAlpha));
    object.Set("back_color", Number(mark.BackColor));
    object.Set("has_back_color", TJsonValue::Bool(mark.HasBackColor));
    object.Set("picture", TJsonValue::String(StoredPath(mark.ImageFile, folder)));
    object.Set("picture_place", Rectangle(mark.ImageLeft, mark.ImageTop, mark.ImageWidth, mark.ImageHeight));
    object.Set("picture_opacity", Number(mark.ImageAlpha));
    object.Set("from", Number(mark.StartSec));
    object.Set("to", Number(mark.EndSec));
    return object;
}

TWmRec ReadWatermark(const TJsonValue& object, const std::string& folder)
{
    TWmRec mark;
    mark.Kind = StringOf(object, "kind") == "picture" ? wkImage : wkText;
    mark.Text = StringOf(object, "text");
    const TJsonValue& font = ObjectOf(object, "font");
    mark.Font.Name = StringOf(font, "name");
    mark.Font.Size = IntOf(font, "size", mark.Font.Size, 1, 1000);
    mark.Font.Style = IntOf(font, "style", 0, 0, fsBold | fsItalic | fsUnderline | fsStrikeOut);
    mark.Font.Color = static_cast<TWmColor>(WholeOf(font.Find("color"), mark.Font.Color, 0, UINT32_MAX));
    ReadRectangle(ObjectOf(object, "text_place"), mark.TextLeft, mark.TextTop, mark.TextWidth, mark.TextHeight);
    mark.TextAlpha = IntOf(object, "text_opacity", 255, 0, 255);
    mark.BackColor = static_cast<TWmColor>(WholeOf(object.Find("back_color"), mark.BackColor, 0, UINT32_MAX));
    mark.HasBackColor = BoolOf(object, "has_back_color", false);
    mark.ImageFile = ReadPath(StringOf(object, "picture"), folder);
    ReadRectangle(ObjectOf(object, "picture_place"), mark.ImageLeft, mark.ImageTop, mark.ImageWidth,
                  mark.ImageHeight);
    mark.ImageAlpha = IntOf(object, "picture_opacity", 255, 0, 255);
    mark.StartSec = IntOf(object, "from", 0, 0);
    mark.EndSec = IntOf(object, "to", 0, 0);
    return mark;
}

// ---- Files --------------------------------------------------------------------------

TJsonValue FileObject(const TListFile& file, const std::string& folder)
{
    const TlvFilesRecord& record = file.Record;
    TJsonValue object = file.Read.IsObject() ? file.Read : TJsonValue::Object();
    object.Set("path", TJsonValue::String(StoredPath(record.SourceFile, folder)));
    object.Set("ticked", TJsonValue::Bool(file.Ticked));
    object.Set("destination", TJsonValue::String(record.DestFile));
    object.Set("duration", Number(record.DurationSec));
    TJsonValue trim = TJsonValue::Object();
    trim.Set("start", Seconds(record.TrimStart));
    trim.Set("length", Seconds(record.TrimLength));
    object.Set("trim", std::move(trim));
    object.Set("fit", TJsonValue::String(record.ZoomMode));
    object.Set("fit_chosen", TJsonValue::Bool(record.ZoomChosen));
    object.Set("crop", Edges(record.CropLeft, record.CropTop, record.CropRight, record.CropBottom));
    object.Set("view_crop", Edges(record.ViewCropLeft, record.ViewCropUp, record.ViewCropRight, record.ViewCropDown));
    object.Set("effects", Numbers({{"brightness", record.Brightness},
                                   {"contrast", record.Contrast},
                                   {"saturation", record.Saturation},
                                   {"exposure", record.Exposure}}));
    object.Set("text_marks", TJsonValue::Bool(record.ProcessText));
    object.Set("picture_marks", TJsonValue::Bool(record.ProcessImage));
    TJsonValue marks = TJsonValue::Array();
    for (size_t i = 0; i < record.WaterMarks.size(); ++i)
        marks.Append(WatermarkObject(record.WaterMarks[i],
                                     i < file.ReadWatermarks.size() ? file.ReadWatermarks[i] : TJsonValue::Object(),
                                     folder));
    object.Set("watermarks", std::move(marks));
    object.Set("transition", TJsonValue::String(record.Transition));
    return object;
}

TListFile ReadFile(const TJsonValue& object, const std::string& folder)
{
    TListFile file;
    file.Read = object;
    TlvFilesRecord& record = file.Record;
    record.SourceFile = ReadPath(StringOf(object, "path"), folder);
    file.Ticked = BoolOf(object, "ticked", true);
    record.DestFile = StringOf(object, "destination");
    record.DurationSec = IntOf(object, "duration", 0, 0);
    const TJsonValue& trim = ObjectOf(object, "trim");
    record.TrimStart = MicrosecondsOf(trim, "start");
    record.TrimLength = MicrosecondsOf(trim, "length");
    const std::string fit = StringOf(object, "fit", record.ZoomMode);
    if (fit == "lbox" || fit == "full" || fit == "pan")
        record.ZoomMode = fit;
    record.ZoomChosen = BoolOf(object, "fit_chosen", false);
    ReadEdges(ObjectOf(object, "crop"), record.CropLeft, record.CropTop, record.CropRight, record.CropBottom);
    ReadEdges(ObjectOf(object, "view_crop"), record.ViewCropLeft, record.ViewCropUp, record.ViewCropRight,
              record.ViewCropDown);
    const TJsonValue& effects = ObjectOf(object, "effects");
    record.Brightness = IntOf(effects, "brightness", 255, 0, 512);
    record.Contrast = IntOf(effects, "contrast", 0, -100, 100);
    record.Saturation = IntOf(effects, "saturation", 255, 0, 512);
    record.Exposure = IntOf(effects, "exposure", 0, -255, 512);
    record.ProcessText = BoolOf(object, "text_marks", false);
    record.ProcessImage = BoolOf(object, "picture_marks", false);
    if (const TJsonValue* marks = object.Find("watermarks"); marks && marks->IsArray())
        for (const TJsonValue& mark : marks->Items())
            if (mark.IsObject()) {
                record.WaterMarks.push_back(ReadWatermark(mark, folder));
                file.ReadWatermarks.push_back(mark);
            }
    record.Transition = StringOf(object, "transition");
    return file;
}

} // namespace

std::string ListDocumentText(const TListDocument& document, const std::string& folder)
{
    TJsonValue root = document.Read.IsObject() ? document.Read : TJsonValue::Object();
    root.Set("format", TJsonValue::String(kFormatName));
    root.Set("version", Number(kListDocumentVersion));
    TJsonValue profile = TJsonValue::Object();
    profile.Set("code", Number(document.ProfileCode));
    profile.Set("name", TJsonValue::String(document.ProfileName));
    TJsonValue settings = TJsonValue::Object();
    for (const auto& [key, value] : document.ProfileSettings)
        settings.Set(key, TJsonValue::String(value));
    profile.Set("settings", std::move(settings));
    root.Set("profile", std::move(profile));
    TJsonValue files = TJsonValue::Array();
    for (const TListFile& file : document.Files)
        files.Append(FileObject(file, folder));
    root.Set("files", std::move(files));
    return root.Text();
}

TListReading ReadListDocument(const std::string& text, const std::string& folder)
{
    TListReading reading;
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        reading.Error = "it is empty";
        return reading;
    }
    std::string error;
    std::optional<TJsonValue> root = ParseJson(text, error);
    if (!root) {
        reading.Error = "it is not a whole JSON document (" + error + ")";
        return reading;
    }
    if (!root->IsObject() || StringOf(*root, "format") != kFormatName) {
        reading.Error = "it is not a Tarnwick list";
        return reading;
    }
    const int64_t version = WholeOf(root->Find("version"), -1, 0, INT32_MAX);
    if (version < 1) {
        reading.Error = "it names no version";
        return reading;
    }
    if (version > kListDocumentVersion) {
        reading.Error = "it was written by a newer Tarnwick (list version " + std::to_string(version) +
                        "; this one reads up to " + std::to_string(kListDocumentVersion) + ")";
        return reading;
    }
    TListDocument document;
    document.Read = *root;
    const TJsonValue& profile = ObjectOf(*root, "profile");
    document.ProfileCode = IntOf(profile, "code", -1, -1);
    document.ProfileName = StringOf(profile, "name");
    for (const auto& [key, value] : ObjectOf(profile, "settings").Members())
        if (value.Kind() == TJsonValue::TKind::String && !key.empty())
            document.ProfileSettings.emplace_back(key, value.AsString());
    if (const TJsonValue* files = root->Find("files"); files && files->IsArray()) {
        for (size_t i = 0; i < files->Items().size(); ++i) {
            const TJsonValue& object = files->Items()[i];
            if (!object.IsObject() || StringOf(object, "path").empty()) {
                reading.Skipped.push_back("entry " + std::to_string(i + 1) + " names no file");
                continue;
            }
            document.Files.push_back(ReadFile(object, folder));
        }
    }
    reading.Document = std::move(document);
    return reading;
}

} // namespace tarnwick
