#include "tests/player/PlayerTestSupport.h"

#include "tests/support/TempDir.h"

#include <fstream>
#include <stdexcept>

namespace tarnwick::test {

const TPlayerMedia& PlayerMedia()
{
    static const TPlayerMedia media = [] {
        static const TTempDir folder; // removed when the run ends
        TPlayerMedia made;
        made.Folder = folder.Path();
        made.Clip = made.Folder + "/clip.mkv";
        made.Short = made.Folder + "/short.mkv";
        made.Flash = made.Folder + "/flash.mkv";
        made.AudioOnly = made.Folder + "/sound.m4a";
        made.Picture = made.Folder + "/picture.png";
        TMediaRecipe clip;
        clip.Duration = 3;
        MakeMedia(clip, made.Clip);
        TMediaRecipe shortClip;
        MakeMedia(shortClip, made.Short);
        TMediaRecipe flash;
        flash.Duration = 3;
        flash.FlashAndBeepAt = 1;
        MakeMedia(flash, made.Flash);
        TMediaRecipe sound;
        sound.Video = false;
        sound.Duration = 2;
        MakeMedia(sound, made.AudioOnly);
        TMediaRecipe picture;
        picture.VideoCodec = "png";
        picture.PixelFormat = "rgb24";
        picture.AudioStreams = 0;
        picture.ExtraArguments = {"-frames:v", "1"};
        MakeMedia(picture, made.Picture);
        made.Subtitled = made.Folder + "/subtitled.mkv";
        const std::string lines = made.Folder + "/subtitle.srt";
        std::ofstream(lines) << "1\n00:00:00,500 --> 00:00:02,000\n<i>Hello</i> there\n\n";
        std::string output;
        if (RunProgram({"ffmpeg", "-y", "-loglevel", "error", "-i", made.Clip, "-i", lines, "-map", "0", "-map", "1",
                        "-c", "copy", "-c:s", "srt", made.Subtitled},
                       &output) != 0)
            throw std::runtime_error("ffmpeg could not add the subtitle: " + output);
        return made;
    }();
    return media;
}

TPlayerRecorder::TPlayerRecorder(TCustomPlayer& player)
{
    player.OnFileOpen = [this](TCustomPlayer*, int64_t duration, int width, int height, int&, int&) {
        std::lock_guard guard(m_Lock);
        Duration = duration;
        FrameWidth = width;
        FrameHeight = height;
        m_Events.push_back({evFileOpen, duration, IsMainThread()});
    };
    player.OnPosition = [this](TCustomPlayer*, int64_t position) {
        std::lock_guard guard(m_Lock);
        m_Events.push_back({evPosition, position, IsMainThread()});
    };
    player.OnState = [this](TCustomPlayer*, TPlayState state) {
        std::lock_guard guard(m_Lock);
        m_Events.push_back({evState, state, IsMainThread()});
    };
}

void TPlayerRecorder::ShowPicture(std::shared_ptr<const TVideoPicture> picture)
{
    if (OnPicture)
        OnPicture(*picture);
    std::lock_guard guard(m_Lock);
    m_Last = std::move(picture);
    ++m_Pictures;
}

std::vector<TRecordedEvent> TPlayerRecorder::Events() const
{
    std::lock_guard guard(m_Lock);
    return m_Events;
}

bool TPlayerRecorder::HasState(TPlayState state) const
{
    std::lock_guard guard(m_Lock);
    for (const auto& event : m_Events)
        if (event.Kind == evState && event.Value == state)
            return true;
    return false;
}

int64_t TPlayerRecorder::LastPosition() const
{
    std::lock_guard guard(m_Lock);
    for (auto it = m_Events.rbegin(); it != m_Events.rend(); ++it)
        if (it->Kind == evPosition)
            return it->Value;
    return -1;
}

std::shared_ptr<const TVideoPicture> TPlayerRecorder::LastPicture() const
{
    std::lock_guard guard(m_Lock);
    return m_Last;
}

int TPlayerRecorder::PictureCount() const
{
    std::lock_guard guard(m_Lock);
    return m_Pictures;
}

} // namespace tarnwick::test
