#pragma once

#include "core/DesktopShell.h"
#include "core/MessageService.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarnwick::test {

struct TShownMessage {
    std::string Caption;
    std::string Text;
    TMsgIcon Icon = TMsgIcon::None;
    unsigned Buttons = 0;
};

// Records every message and gives the answer the test chose.
class TFakeMessageService : public TMessageService {
public:
    TMsgResult Show(const std::string& caption, const std::string& text, TMsgIcon icon,
                    unsigned buttons) override
    {
        Shown.push_back({caption, text, icon, buttons});
        return Answer;
    }

    TMsgResult Answer = TMsgResult::No;
    std::vector<TShownMessage> Shown;
};

// Records what the program asks of the desktop.
class TFakeDesktopShell : public TDesktopShell {
public:
    void OpenFolder(const std::string& folder) override { OpenedFolders.push_back(folder); }
    void OpenUrl(const std::string& url) override { OpenedUrls.push_back(url); }
    void PowerOff() override { ++PowerOffs; }

    std::vector<std::string> OpenedFolders;
    std::vector<std::string> OpenedUrls;
    int PowerOffs = 0;
};

// Every test gets a fresh profile and configuration folder and the fake
// message service; the previous environment comes back afterwards.
class TUiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Temp.isValid());
        m_Home = m_Temp.filePath(QStringLiteral("home"));
        m_Config = m_Temp.filePath(QStringLiteral("config"));
        ASSERT_TRUE(QDir().mkpath(m_Home));
        ASSERT_TRUE(QDir().mkpath(m_Config));
        Replace("HOME", m_Home);
        Replace("XDG_CONFIG_HOME", m_Config);
        Replace("XDG_STATE_HOME", m_Temp.filePath(QStringLiteral("state")));
        SetMessageService(&Messages);
        SetDesktopShell(&Shell);
    }

    void TearDown() override
    {
        SetMessageService(nullptr);
        SetDesktopShell(nullptr);
        for (const auto& [name, value] : m_Saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

    QString HomeFolder() const { return m_Home; }
    QString ConfigFolder() const { return m_Config; }
    std::string Home() const { return QFile::encodeName(m_Home).toStdString(); }
    std::string SettingsFile() const
    {
        return QFile::encodeName(m_Config + QStringLiteral("/tarnwick/tarnwick.ini")).toStdString();
    }

    TFakeMessageService Messages;
    TFakeDesktopShell Shell;

private:
    void Replace(const char* name, const QString& value)
    {
        m_Saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv(name, QFile::encodeName(value));
    }

    QTemporaryDir m_Temp;
    QString m_Home;
    QString m_Config;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_Saved;
};

} // namespace tarnwick::test
