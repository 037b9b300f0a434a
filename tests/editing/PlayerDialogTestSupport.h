#pragma once

#include "core/MessageService.h"
#include "core/TaskRecord.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/QtDialogTestSupport.h"
#include "tests/support/TempDir.h"

#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tarnwick::test {

// Keeps the texts of the messages a dialog would show.
class TMessageLog : public TMessageService {
public:
    TMsgResult Show(const std::string&, const std::string& text, TMsgIcon, unsigned) override
    {
        Texts.push_back(text);
        return TMsgResult::Ok;
    }
    std::vector<std::string> Texts;
};

// For the tests of a dialog that edits a record while its file plays: the media made once for the
// suite, a settings file for each test, the messages kept, and Edit run with steps inside its modal loop.
template <typename TDialog>
class TPlayerDialogTest : public ::testing::Test {
protected:
    static void TearDownTestSuite()
    {
        delete Media;
        Media = nullptr;
    }

    // The suite's files, made in Media before its first test.
    virtual void MakeSuiteMedia() = 0;

    static TMediaRecipe Video(int width, int height, double seconds)
    {
        TMediaRecipe recipe;
        recipe.Width = width;
        recipe.Height = height;
        recipe.Duration = seconds;
        return recipe;
    }

    void SetUp() override
    {
        if (Media == nullptr) {
            Media = new TTempDir;
            MakeSuiteMedia();
        }
        SetMessageService(&Messages);
        Settings = Folder.File("settings.ini");
    }
    void TearDown() override { SetMessageService(nullptr); }

    // Edit with the steps run inside its modal loop, Dialog set meanwhile; a dialog the steps leave
    // open is cancelled.
    bool RunEdit(TDialog& dialog, TlvFilesRecord& record, const std::function<void()>& steps)
    {
        Dialog = &dialog;
        bool ran = false;
        // A file opened before the show serves events: wait for the modal loop.
        std::function<void()> start = [&] {
            if (!dialog.isVisible()) {
                QTimer::singleShot(10, &dialog, start);
                return;
            }
            ran = true;
            steps();
            if (dialog.isVisible())
                dialog.reject();
        };
        QTimer::singleShot(0, &dialog, start);
        const bool stored = dialog.Edit(record, Settings);
        Dialog = nullptr;
        EXPECT_TRUE(ran);
        EXPECT_FALSE(dialog.isVisible());
        return stored;
    }

    // RunEdit for Record on a new dialog, made ready by Prepare.
    bool Edit(const std::function<void()>& steps)
    {
        TDialog dialog;
        Prepare(dialog);
        return RunEdit(dialog, Record, steps);
    }
    virtual void Prepare(TDialog&) {}

    template <typename T>
    T* Control(const char* name) const
    {
        return NamedChild<T>(*Dialog, name);
    }

    // The file is open and playing.
    bool WaitPlaying() const
    {
        return QTest::qWaitFor([this] { return Control<QToolButton>("imgbtnpause")->isEnabled(); }, 15000);
    }

    static inline TTempDir* Media = nullptr;
    TTempDir Folder;
    std::string Settings;
    TlvFilesRecord Record;
    TMessageLog Messages;
    TDialog* Dialog = nullptr;

private:
    TQtDispatcherScope m_Dispatcher;
};

} // namespace tarnwick::test
