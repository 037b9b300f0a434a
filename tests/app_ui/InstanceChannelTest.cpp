/*
 * Checks the channel by which a later start of the program passes the files on its command line to
 * an instance already running. Two plain tests cover the byte encoding of a file list and the
 * turning of arguments into absolute paths. The fixture tests have a TInstanceChannel listen on a
 * socket in the test's home folder, then hand files over either from another thread or from the
 * real program started as a process, and check the main window's queue or the emitted
 * FilesHandedOver signal.
 */
#include "MainWindowDriver.h"

#include "app/InstanceChannel.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>

#include <filesystem>
#include <fstream>
#include <future>

namespace tarnwick::test {
namespace {

TEST(HandedFiles, TravelWholeWhateverTheirNames)
{
    // Lists cover no files, one file, and names with non-ASCII letters, a newline, quotes and
    // backslashes, which a plain text separator could not carry.
    const std::vector<std::vector<std::string>> lists = {
        {},
        {"/home/ann/clip.mp4"},
        {"/v/naïve name.mkv", "/v/line\nbreak.avi", "/v/\"quoted\" 'and' \\slashed\\.ts", "/v/Ünïcödé/ファイル.mov"},
    };
    for (const auto& list : lists) {
        // Decoding gives back exactly the list that was encoded, order included.
        const QByteArray bytes = EncodeHandedFiles(list);
        EXPECT_EQ(DecodeHandedFiles(bytes), list);
        // Any shorter piece is still on its way.
        for (qsizetype cut = 0; cut < bytes.size(); ++cut)
            EXPECT_FALSE(DecodeHandedFiles(bytes.left(cut))) << cut;
    }
    // Extra bytes after a complete message, or text that is not such a message at all, are refused
    // rather than read as a list.
    EXPECT_FALSE(DecodeHandedFiles(EncodeHandedFiles({"/a"}) + "more"));
    EXPECT_FALSE(DecodeHandedFiles(QByteArray("GET / HTTP/1.1\r\n\r\n")));
}

TEST(HandedFiles, CommandLineNamesBecomeAbsolutePaths)
{
    const struct {
        std::vector<std::string> Arguments;
        std::vector<std::string> Files;
    } cases[] = {
        {{}, {}},
        {{"clip.mp4", "/abs/b.mkv", "../up/c.avi", "./d e.ts"},
         {"/work/here/clip.mp4", "/abs/b.mkv", "/work/up/c.avi", "/work/here/d e.ts"}},
        {{"--verbose", "a.mp4", "--", "-dash.mp4", "--"}, {"/work/here/a.mp4", "/work/here/-dash.mp4", "/work/here/--"}},
    };
    // Relative names are joined to the given folder with "." and ".." steps resolved; absolute
    // ones stay. Options are dropped until "--"; after it each argument is a file, so "-dash.mp4"
    // and a second "--" both come through.
    for (const auto& c : cases)
        EXPECT_EQ(FilesFromArguments(c.Arguments, "/work/here"), c.Files);
}

class InstanceChannelTest : public TMainWindowTest {
protected:
    // Lies in the test's home folder, so each test gets its own socket.
    QString Socket() const { return QString::fromStdString(Home() + "/tarnwick.socket"); }
    // A later start, on its own thread as it would be in its own process.
    std::future<bool> LaterStart(const std::vector<std::string>& files)
    {
        // A separate thread lets the main thread keep serving the listening side; the socket path
        // and files are captured by value for that thread, and the hand-over waits up to 5000 ms.
        return std::async(std::launch::async, [socket = Socket(), files] {
            return TInstanceChannel(socket).HandOver(files, 5000);
        });
    }
    // wait_for with a zero timeout only checks readiness, so the main thread is never blocked on
    // the future itself.
    static bool Finished(std::future<bool>& later)
    {
        return WaitUntil([&later] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    }
};

TEST_F(InstanceChannelTest, ALaterStartHandsItsFilesToTheListeningWindow)
{
    // With nobody listening the hand-over gives up and returns false within its 500 ms.
    EXPECT_FALSE(TInstanceChannel(Socket()).HandOver({"/a.mp4"}, 500)) << "nobody listens yet";
    // A socket left behind by a program that was killed does not stop the next one.
    std::ofstream(Socket().toStdString()) << "";
    TInstanceChannel first(Socket());
    ASSERT_TRUE(first.Listen());
    // Handed files reach the window through its OpenFiles slot.
    QObject::connect(&first, &TInstanceChannel::FilesHandedOver, Window.get(), &TfrmMain::OpenFiles);

    auto later = LaterStart({TClips::Get().Path("alpha.mp4"), TClips::Get().Path("bravo.mp4")});
    ASSERT_TRUE(Finished(later));
    EXPECT_TRUE(later.get());
    // Both counts matter: the rows must be there and the window's add must be over before checking
    // order.
    ASSERT_TRUE(WaitUntil([this] { return Window->Queue().Count() == 2 && !Window->Adding(); }));
    EXPECT_EQ(Window->Queue().Row(0).Record->SourceFile, TClips::Get().Path("alpha.mp4"));

    // While a run or an earlier add holds the list, handed files wait for it.
    Window->AddFiles({TClips::Get().Path("charlie.mp4")});
    later = LaterStart({TClips::Get().Path("alpha.mp4"), Home() + "/missing.mp4"});
    ASSERT_TRUE(Finished(later));
    EXPECT_TRUE(later.get());
    ASSERT_TRUE(WaitUntil([this] { return !Window->Adding() && Messages.Shown.size() == 1; }));
    EXPECT_EQ(Window->Queue().Count(), 3) << "charlie added; alpha already there; the missing file told";
    EXPECT_NE(Messages.Shown[0].Text.find("missing.mp4"), std::string::npos) << Messages.Shown[0].Text;
}

TEST_F(InstanceChannelTest, TheRealProgramHandsItsFilesOverAndEnds)
{
    // The running instance is this test's channel; the real program started below is the later
    // start.
    TInstanceChannel first(Socket());
    ASSERT_TRUE(first.Listen());
    QSignalSpy handed(&first, &TInstanceChannel::FilesHandedOver);

    // Points the program's home, config, state and runtime folders at the test's folders; its
    // runtime folder is the one holding the socket this channel listens on.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), HomeFolder());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), ConfigFolder());
    environment.insert(QStringLiteral("XDG_STATE_HOME"), HomeFolder() + QStringLiteral("/state"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), HomeFolder());
    QProcess program;
    program.setProcessEnvironment(environment);
    // Relative arguments resolve against this folder, giving Home() + "/my clip.mp4" as expected
    // below.
    program.setWorkingDirectory(HomeFolder());
    // Merged output lets the exit code check show everything the program printed.
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(TARNWICK_PROGRAM_FILE), {QStringLiteral("my clip.mp4"), QStringLiteral("/v/b.mkv")});
    // Still running after 60 seconds means it did not end after the hand-over.
    ASSERT_TRUE(WaitUntil([&program] { return program.state() == QProcess::NotRunning; }, 60000))
        << "a second window was opened";
    EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed[0][0].value<std::vector<std::string>>(),
              (std::vector<std::string>{Home() + "/my clip.mp4", "/v/b.mkv"}));
}

} // namespace
} // namespace tarnwick::test
