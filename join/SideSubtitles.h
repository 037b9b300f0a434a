#pragma once

#include <string>
#include <vector>

namespace tarnwick {

// A subtitle file that lies beside a clip and belongs to it.
struct TSideSubtitle {
    std::string Path;
    std::string Language; // as the name gives it ("en", "deu", "pt-BR"); empty when the name gives none
    bool operator==(const TSideSubtitle&) const = default;
};

// The subtitle files beside a clip: NAME.srt, .ass, .ssa or .vtt, and NAME.LANG.EXT with a language of two
// or three letters (a region may follow: "pt-BR"), for the clip NAME.EXT; extensions in any letter case.
// The one without a language comes first, then the others in name order.
std::vector<TSideSubtitle> SideSubtitlesOf(const std::string& clip);

// A subtitle file's bytes as UTF-8 without a byte-order mark: UTF-8 as it is, UTF-16 with its mark
// converted, anything else read as Latin-1 (each byte one character), which every byte string is.
std::string SubtitleTextAsUtf8(const std::string& bytes);

} // namespace tarnwick
