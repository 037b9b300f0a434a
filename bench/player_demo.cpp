// Plays one file in a window: space pauses and resumes, s steps, left and right
// seek 5 s, Home seeks to the start. With --autoexit the program ends at the end
// of the file and prints how many pictures it showed.
#include "app/QtDispatcher.h"
#include "engine/EngineRuntime.h"
#include "engine/FFmpegLoader.h"
#include "media/CustomPlayer.h"
#include "media/PlayerView.h"

#include <QApplication>
#include <QKeyEvent>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace tarnwick;

// The window: the picture widget, with keys for the player.
class TDemoView : public TPlayerView {
public:
    explicit TDemoView(TCustomPlayer& player) : m_Player(player) {}
    void ShowPicture(std::shared_ptr<const TVideoPicture> picture) override
    {
        ++Shown;
        TPlayerView::ShowPicture(std::move(picture));
    }
    std::atomic<int> Shown{0};
    int64_t Position = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Space: m_Player.IsPaused() ? m_Player.Resume() : m_Player.Pause(); break;
        case Qt::Key_S: m_Player.StepFrame(); break;
        case Qt::Key_Left: m_Player.Seek(0, false, std::max<int64_t>(0, Position - 5000000)); break;
        case Qt::Key_Right: m_Player.Seek(0, false, Position + 5000000); break;
        case Qt::Key_Home: m_Player.Seek(4, false, 0); break;
        default: TPlayerView::keyPressEvent(event);
        }
    }

private:
    TCustomPlayer& m_Player;
};

} // namespace

int main(int argc, char** argv)
{
    TEngineRuntime runtime;
    QApplication app(argc, argv);
    std::string file;
    bool autoExit = false;
    int width = 0, height = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--autoexit") == 0)
            autoExit = true;
        else if (std::strcmp(argv[i], "--size") == 0 && i + 2 < argc) {
            width = std::atoi(argv[++i]);
            height = std::atoi(argv[++i]);
        } else
            file = argv[i];
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: %s [--autoexit] [--size W H] file\n", argv[0]);
        return 2;
    }
    TQtDispatcher dispatcher;
    SetMainThreadDispatcher(&dispatcher);
    int result = 0;
    {
        TVAVoduri player;
        if (!player.LoadLibraries("")) {
            std::fprintf(stderr, "%s\n", player.LastError().c_str());
            return 1;
        }
        TDemoView view(player);
        view.setWindowTitle(QString::fromLocal8Bit(file.c_str()));
        player.OnFileOpen = [&](TCustomPlayer*, int64_t, int frameWidth, int frameHeight, int&, int&) {
            view.resize(width > 0 ? width : (frameWidth > 0 ? frameWidth : 640),
                        height > 0 ? height : (frameHeight > 0 ? frameHeight : 480));
        };
        player.OnPosition = [&](TCustomPlayer*, int64_t position) { view.Position = position; };
        player.OnState = [&](TCustomPlayer*, TPlayState state) {
            if (state == psEnd && autoExit)
                app.quit();
        };
        if (!player.Open(file, &view)) {
            std::fprintf(stderr, "%s\n", player.LastError().c_str());
            return 1;
        }
        view.show();
        result = app.exec();
        player.Close(true);
        std::printf("pictures shown: %d\n", view.Shown.load());
    }
    SetMainThreadDispatcher(nullptr);
    return result;
}
