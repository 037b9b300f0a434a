#pragma once

#include "UiTestSupport.h"

#include "app/FileListView.h"
#include "app/WinMain.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick::test {

template <typename T>
T* Control(const QObject& window, const char* name)
{
    T* control = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// Runs the event loop until the condition holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Clips made once for the whole runner: short, with picture and sound.
class TClips {
public:
    static const TClips& Get()
    {
        static const TClips clips;
        return clips;
    }
    std::string Path(const std::string& name) const { return m_Folder.File(name); }

private:
    TClips()
    {
        for (const char* name : {"alpha.mp4", "bravo.mp4", "charlie.mp4"}) {
            TMediaRecipe recipe;
            recipe.Width = 160;
            recipe.Height = 120;
            recipe.Duration = 1;
            MakeMedia(recipe, m_Folder.File(name));
        }
        TMediaRecipe longer;
        longer.Width = 320;
        longer.Height = 240;
        longer.Duration = 30;
        MakeMedia(longer, m_Folder.File("long.mp4"));
    }
    TTempDir m_Folder;
};

// A main window under test with the helpers the tests share.
class TMainWindowTest : public TUiTest {
protected:
    void SetUp() override
    {
        TUiTest::SetUp();
        Window = std::make_unique<TfrmMain>();
        Window->show();
    }
    void TearDown() override
    {
        Window.reset();
        TUiTest::TearDown();
    }

    void Add(const std::vector<std::string>& paths)
    {
        Window->AddFiles(paths);
        ASSERT_TRUE(WaitUntil([this] { return !Window->Adding(); }));
    }
    TFileListView& List() { return *Control<TFileListView>(*Window, "lvFIles"); }
    void Select(const std::vector<int>& rows)
    {
        QItemSelection selection;
        for (const int row : rows)
            selection.select(List().model()->index(row, 0), List().model()->index(row, 4));
        List().selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    void Click(const char* button) { Control<QAbstractButton>(*Window, button)->click(); }
    bool Enabled(const char* button) { return Control<QWidget>(*Window, button)->isEnabled(); }
    std::string Caption(int row) { return Window->Queue().Row(row).Caption; }
    std::string Output() const { return Home() + "/Videos/Tarnwick/"; }

    std::unique_ptr<TfrmMain> Window;
};

} // namespace tarnwick::test
