#include "UiTestSupport.h"

#include "core/IniFile.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace tarnwick::test {
namespace {

using ProgramSmokeTest = TUiTest;

TEST_F(ProgramSmokeTest, ProgramStartsKeepsRunningAndStoresTheOutputFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    environment.insert(QStringLiteral("HOME"), HomeFolder());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), ConfigFolder());
    environment.insert(QStringLiteral("XDG_STATE_HOME"), HomeFolder() + QStringLiteral("/state"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), HomeFolder()); // its own: no other Tarnwick takes over

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(TARNWICK_PROGRAM_FILE), {});
    ASSERT_TRUE(program.waitForStarted(5000)) << program.errorString().toStdString();

    EXPECT_FALSE(program.waitForFinished(3000)) << program.readAll().toStdString();
    EXPECT_EQ(program.state(), QProcess::Running);
    const TIniFile settings(SettingsFile(), true);
    EXPECT_EQ(settings.ReadString("settings", "OutPutDir", ""), Home() + "/Videos/Tarnwick");

    program.kill();
    program.waitForFinished(5000);
}

} // namespace
} // namespace tarnwick::test
