#include "UiTestSupport.h"

#include "app/WinMain.h"
#include "catalogue/FormatCatalogue.h"
#include "catalogue/FormatPicker.h"
#include "core/GlobalObject.h"
#include "core/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace tarnwick::test {
namespace {

using MainWindowTest = TUiTest;

template <typename T>
T* Control(const QWidget& window, const char* name)
{
    T* control = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

void SendMouse(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, target->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

TEST_F(MainWindowTest, FirstShowStoresOutputFoldersAndShowsThemOnce)
{
    TfrmMain window;
    window.show();

    const std::string outputFolder = Home() + "/Videos/Tarnwick";
    TIniFile settings(SettingsFile());
    EXPECT_EQ(settings.ReadString("settings", "OutPutDir", ""), outputFolder);
    EXPECT_EQ(settings.ReadString("settings", "SnapOutPutDir", ""), outputFolder);
    auto* edDirectory = Control<QLineEdit>(window, "edDirectory");
    ASSERT_NE(edDirectory, nullptr);
    EXPECT_EQ(edDirectory->text().toStdString(), outputFolder);
    EXPECT_TRUE(edDirectory->isReadOnly());

    // A later show does not look at the settings again.
    window.hide();
    settings.WriteString("settings", "OutPutDir", Home());
    window.show();
    EXPECT_EQ(edDirectory->text().toStdString(), outputFolder);
}

TEST_F(MainWindowTest, FramelessWindowWithVersionInItsTitleBar)
{
    TfrmMain window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tarnwick ver 3.30"));
    EXPECT_EQ(window.size(), QSize(914, 566));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));

    window.show();
    auto* lbl_appname = Control<QLabel>(window, "lbl_appname");
    ASSERT_NE(lbl_appname, nullptr);
    EXPECT_EQ(lbl_appname->text().toStdString(), "Tarnwick" + TGlobalObject::GetFileVersionText());
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("Tarnwick ver")));
    EXPECT_FALSE(Control<QLabel>(window, "imgIcon")->pixmap().isNull());
}

TEST_F(MainWindowTest, DraggingTheTitleBarMovesTheWindow)
{
    TfrmMain window;
    window.move(100, 80);
    window.show();
    auto* pnlTitle = Control<QWidget>(window, "pnlTitle");
    ASSERT_NE(pnlTitle, nullptr);
    const QPoint before = window.pos();
    const QPoint grab = pnlTitle->mapToGlobal(QPoint(300, 10));

    SendMouse(pnlTitle, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    SendMouse(pnlTitle, QEvent::MouseMove, grab + QPoint(40, 25), Qt::NoButton, Qt::LeftButton);
    SendMouse(pnlTitle, QEvent::MouseButtonRelease, grab + QPoint(40, 25), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(window.pos(), before + QPoint(40, 25));

    // Without a pressed button the bar no longer drags.
    SendMouse(pnlTitle, QEvent::MouseMove, grab + QPoint(90, 90), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(window.pos(), before + QPoint(40, 25));
}

TEST_F(MainWindowTest, MinimiseButtonMinimisesTheWindow)
{
    TfrmMain window;
    window.show();
    Control<QPushButton>(window, "btnSmall")->click();
    EXPECT_TRUE(window.isMinimized());
    EXPECT_TRUE(Messages.Shown.empty());
}

TEST_F(MainWindowTest, CloseAsksAndNoKeepsTheWindowOpen)
{
    TfrmMain window;
    window.show();
    Messages.Answer = TMsgResult::No;

    Control<QPushButton>(window, "btnClose")->click();

    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(Messages.Shown[0].Caption, "Warning");
    EXPECT_EQ(Messages.Shown[0].Text, "Do you really want to exit?");
    EXPECT_EQ(Messages.Shown[0].Icon, TMsgIcon::Question);
    EXPECT_EQ(Messages.Shown[0].Buttons, unsigned{mbYes | mbNo});
    EXPECT_TRUE(window.isVisible());
    EXPECT_NE(GlobalObject, nullptr);
}

TEST_F(MainWindowTest, CloseAnsweredYesClosesAndFreesTheApplicationObject)
{
    TfrmMain window;
    window.show();
    ASSERT_NE(GlobalObject, nullptr);
    Messages.Answer = TMsgResult::Yes;

    EXPECT_TRUE(window.close());

    EXPECT_EQ(Messages.Shown.size(), 1u);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(GlobalObject, nullptr);
}

TEST_F(MainWindowTest, OutputFormatPickerKeepsCategoryStatesOnlyOnExit)
{
    TfrmMain window;
    window.show();
    EXPECT_EQ(Control<QLineEdit>(window, "edt1")->text().toStdString(), "iPod Video H.264 (*.mp4)");
    auto* picker = window.findChild<TFormatPicker*>();
    ASSERT_NE(picker, nullptr);
    Control<QToolButton>(window, "imgbtn1")->click();
    ASSERT_TRUE(picker->IsOpen());
    for (const Qt::Key key : {Qt::Key_End, Qt::Key_Right}) { // the last category, expanded
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(picker->List(), &press);
    }
    const int last = kCategoryCount - 1;
    ASSERT_FALSE(picker->Model().Rows()[static_cast<size_t>(last)].Collapsed);

    Messages.Answer = TMsgResult::No;
    window.close();
    EXPECT_FALSE(TIniFile(SettingsFile()).ValueExists("lstformat", std::to_string(last)));
    Messages.Answer = TMsgResult::Yes;
    window.close();
    EXPECT_EQ(TIniFile(SettingsFile()).ReadString("lstformat", std::to_string(last), ""), "0");
    EXPECT_EQ(TIniFile(SettingsFile()).ReadString("lstformat", "0", ""), "1");
}

} // namespace
} // namespace tarnwick::test

namespace tarnwick::test {
namespace {

TEST_F(MainWindowTest, AboutShowsTitleVersionAndOpensTheWebsite)
{
    TfrmMain window;
    window.show();
    QAction* about = nullptr;
    for (QAction* action : window.findChild<QMenu*>(QStringLiteral("mnuHelp"))->actions())
        if (action->text() == QStringLiteral("&About"))
            about = action;
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(about->isEnabled());
    std::string title, url;
    QTimer::singleShot(0, &window, [&] {
        auto* box = window.findChild<QDialog*>(QStringLiteral("frmAbout"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("About"));
        EXPECT_EQ(box->size(), QSize(340, 187));
        title = box->findChild<QLabel*>(QStringLiteral("lblTitle"))->text().toStdString();
        auto* link = box->findChild<QLabel*>(QStringLiteral("lblUrl"));
        url = link->text().toStdString();
        emit link->linkActivated(QStringLiteral("https://tarnwick.example.org/"));
        box->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    about->trigger();
    EXPECT_EQ(title, "Tarnwick" + TGlobalObject::GetFileVersionText());
    EXPECT_NE(url.find("https://tarnwick.example.org/"), std::string::npos);
    EXPECT_EQ(Shell.OpenedUrls, std::vector<std::string>{"https://tarnwick.example.org/"});
}

} // namespace
} // namespace tarnwick::test
