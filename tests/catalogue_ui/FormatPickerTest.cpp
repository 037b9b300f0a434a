#include "catalogue/FormatCatalogue.h"
#include "catalogue/FormatListBox.h"
#include "catalogue/FormatPicker.h"
#include "core/IniFile.h"
#include "tests/support/TempDir.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace tarnwick;
using tarnwick::test::TTempDir;
using tarnwick::test::WriteFile;

namespace {

const QRect kMainField(124, 468, 508, 26);
const QRect kDialogField(116, 14, 318, 24);

// A window of the main window's size with a picker and one other control.
class FormatPickerTest : public ::testing::Test {
protected:
    void Make(TFormatPicker::TMode mode, const std::string& settings)
    {
        if (!settings.empty())
            WriteFile(SettingsFile(), settings);
        Window = std::make_unique<QWidget>();
        Window->setFixedSize(914, 566);
        Other = new QLineEdit(Window.get());
        Other->setGeometry(10, 10, 80, 24);
        Picker = new TFormatPicker(mode, Window.get(), mode == TFormatPicker::TMode::MainWindow ? kMainField : kDialogField,
                                   [this] { return SettingsFile(); });
        QObject::connect(Picker, &TFormatPicker::ProfileChosen, Picker, [this](int code, const QString& name) {
            ChosenCode = code;
            ChosenName = name.toStdString();
        });
        Window->show();
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
        Picker->FillProfileList();
    }

    std::string SettingsFile() const { return Folder.File("tarnwick.ini"); }
    std::string Stored(const char* key) const { return TIniFile(SettingsFile()).ReadString("settings", key, "none"); }
    TFormatListBox* List() const { return static_cast<TFormatListBox*>(Picker->List()); }
    std::string RowText(int row) const { return List()->Rows().at(static_cast<size_t>(row)).Text; }
    int RowCount() const { return static_cast<int>(List()->Rows().size()); }
    int RowOf(const std::string& text) const
    {
        for (int row = 0; row < RowCount(); ++row)
            if (RowText(row) == text)
                return row;
        return -1;
    }

    void ClickRow(int row, int x, bool twice = false)
    {
        List()->SetCurrentRow(row); // scrolls it into view
        const QPoint at(x, List()->RowRect(row).center().y());
        if (twice)
            QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, at);
        else
            QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, at);
    }
    // Keys go where the user's would: to the focused control.
    void Keys(const QString& keys)
    {
        for (const QChar c : keys)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    void Key(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

    TTempDir Folder;
    std::unique_ptr<QWidget> Window;
    QLineEdit* Other = nullptr;
    TFormatPicker* Picker = nullptr;
    int ChosenCode = -1;
    std::string ChosenName;
};

} // namespace

TEST_F(FormatPickerTest, FreshSettingsShowCollapsedCategoriesAndTheDefaultName)
{
    Make(TFormatPicker::TMode::MainWindow, "");
    EXPECT_EQ(RowCount(), kCategoryCount);
    for (const TItemInfo& row : List()->Rows())
        EXPECT_TRUE(row.IsCategory && row.Collapsed) << row.Text;
    EXPECT_EQ(Picker->Edit()->text().toStdString(), "iPod Video H.264 (*.mp4)");
    EXPECT_EQ(Picker->CurrentRow(), -1);
    EXPECT_FALSE(Picker->IsOpen());

    QTest::mouseClick(Picker->Button(), Qt::LeftButton);
    ASSERT_TRUE(Picker->IsOpen());
    EXPECT_EQ(Picker->CurrentRow(), -1);
    // Upwards from the field, as high as the main window allows.
    EXPECT_EQ(List()->geometry(), QRect(124, 468 - 422, 508 + 2 + 26, 422));
    EXPECT_EQ(List()->geometry().bottom() + 1, kMainField.top());
}

TEST_F(FormatPickerTest, MarkerClicksExpandAndCollapseOneCategory)
{
    Make(TFormatPicker::TMode::MainWindow, "");
    Picker->Open();
    ClickRow(1, 30); // beside the marker
    EXPECT_EQ(RowCount(), kCategoryCount);

    ClickRow(1, 8);
    ASSERT_EQ(RowCount(), kCategoryCount + 5);
    EXPECT_EQ(RowText(2), "iPhone MPEG-4 Extra Video (*.mp4)");
    EXPECT_EQ(RowText(6), "iPhone Movie for 576p TV Out (*.mp4)");
    EXPECT_EQ(RowText(7), "Apple TV");
    EXPECT_TRUE(Picker->IsOpen());

    ClickRow(1, 8);
    EXPECT_EQ(RowCount(), kCategoryCount);
    EXPECT_EQ(RowText(2), "Apple TV");

    ClickRow(2, 60, true); // a double click anywhere in the row
    EXPECT_EQ(RowCount(), kCategoryCount + 6);
    ClickRow(2, 60, true);
    EXPECT_EQ(RowCount(), kCategoryCount);
    EXPECT_TRUE(Picker->IsOpen());
}

TEST_F(FormatPickerTest, ChoosingOnTheMainWindowStoresAtOnce)
{
    Make(TFormatPicker::TMode::MainWindow, "[lstformat]\n27=0\n");
    Picker->Open();
    const int row = RowOf("FLAC - audio (*.flac)");
    ASSERT_GE(row, 0);
    ClickRow(row, 80);
    EXPECT_EQ(Stored("FormatName"), "FLAC - audio (*.flac)");
    EXPECT_EQ(Stored("FormatCode"), "2713");
    EXPECT_EQ(Picker->Edit()->text().toStdString(), "FLAC - audio (*.flac)");
    EXPECT_EQ(ChosenCode, 2713);
    EXPECT_FALSE(Picker->IsOpen());

    // Open again: the stored name is the selected row.
    QTest::mouseClick(Picker->Edit(), Qt::LeftButton);
    EXPECT_EQ(Picker->CurrentRow(), row);
}

TEST_F(FormatPickerTest, TypedLettersFilterAllCategories)
{
    Make(TFormatPicker::TMode::MainWindow, "");
    Picker->Edit()->setFocus();
    Keys("fl");
    ASSERT_TRUE(Picker->IsOpen());
    Keys("a");
    EXPECT_EQ(Picker->FilterText(), "fla");
    EXPECT_TRUE(List()->Header().contains("fla"));
    ASSERT_EQ(RowCount(), 3);
    EXPECT_EQ(RowText(0), "Flash Video Format (*.flv)");
    EXPECT_EQ(RowText(2), "FLAC - audio (*.flac)");
    EXPECT_EQ(List()->geometry().height(), 2 + 20 + 3 * 20);

    Keys("q");
    EXPECT_EQ(RowCount(), 0);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(RowCount(), 3);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    EXPECT_EQ(Stored("FormatCode"), "2713");
    EXPECT_EQ(Picker->Edit()->text().toStdString(), "FLAC - audio (*.flac)");
    EXPECT_FALSE(Picker->IsOpen());
    EXPECT_TRUE(Picker->FilterText().isEmpty());
}

TEST_F(FormatPickerTest, EscapeClearsTheFilterThenCloses)
{
    Make(TFormatPicker::TMode::MainWindow, "");
    Picker->Open();
    Keys("psp");
    EXPECT_EQ(RowCount(), 5);
    Key(Qt::Key_Escape);
    EXPECT_TRUE(Picker->FilterText().isEmpty());
    EXPECT_EQ(RowCount(), kCategoryCount);
    EXPECT_TRUE(Picker->IsOpen());
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Picker->IsOpen());
    EXPECT_EQ(Stored("FormatCode"), "none");
}

TEST_F(FormatPickerTest, ArrowKeysWalkTheTree)
{
    Make(TFormatPicker::TMode::MainWindow, "");
    Picker->Open();
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(Picker->CurrentRow(), 1);
    Key(Qt::Key_Right);
    EXPECT_EQ(RowCount(), kCategoryCount + 5);
    Key(Qt::Key_Right);
    EXPECT_EQ(Picker->CurrentRow(), 2);
    Key(Qt::Key_Left);
    EXPECT_EQ(Picker->CurrentRow(), 1);
    Key(Qt::Key_Return);
    EXPECT_EQ(RowCount(), kCategoryCount);
    Key(Qt::Key_Return);
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    EXPECT_EQ(Stored("FormatName"), "iPhone MPEG-4 Extra Video (*.mp4)");
    EXPECT_EQ(Stored("FormatCode"), "100");
}

TEST_F(FormatPickerTest, ClosesOnAClickElsewhereAndOnDeactivation)
{
    Make(TFormatPicker::TMode::MainWindow, "");
    Picker->Open();
    QTest::mouseClick(Picker->List()->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport")), Qt::LeftButton,
                      {}, QPoint(300, 410)); // below the last row
    EXPECT_TRUE(Picker->IsOpen());
    QTest::mouseClick(Other, Qt::LeftButton);
    EXPECT_FALSE(Picker->IsOpen());

    QTest::mouseClick(Picker->Edit(), Qt::LeftButton);
    EXPECT_TRUE(Picker->IsOpen());
    QTest::mouseClick(Picker->Edit(), Qt::LeftButton);
    EXPECT_FALSE(Picker->IsOpen());

    Picker->Open();
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(Picker->IsOpen());
}

TEST_F(FormatPickerTest, DialogPickerOpensDownwardsAndOnlyReports)
{
    Make(TFormatPicker::TMode::Dialog, "[settings]\nFormatCode=400\nFormatName=PSP MPEG-4 Excellent Quality (*.mp4)\n"
                                       "[lstformat]\n4=0\n");
    Picker->SetCurrentName("PSP MPEG-4 Mini Size (*.mp4)");
    EXPECT_EQ(Picker->Edit()->text().toStdString(), "PSP MPEG-4 Excellent Quality (*.mp4)");
    QTest::mouseClick(Picker->Edit(), Qt::LeftButton);
    ASSERT_TRUE(Picker->IsOpen());
    EXPECT_EQ(List()->geometry(), QRect(116, 14 + 24 - 1, 318 + 2 + 24, 247));
    EXPECT_EQ(Picker->CurrentRow(), 4 + 1 + 2);

    ClickRow(RowOf("PSP Video (480P) (*.mp4)"), 60);
    EXPECT_EQ(ChosenCode, 404);
    EXPECT_EQ(ChosenName, "PSP Video (480P) (*.mp4)");
    EXPECT_EQ(Picker->Edit()->text().toStdString(), "PSP Video (480P) (*.mp4)");
    EXPECT_EQ(Stored("FormatCode"), "400");

    Picker->SaveCategoryStates();
    EXPECT_EQ(TIniFile(SettingsFile()).ReadString("lstformat", "4", ""), "0");
    EXPECT_EQ(TIniFile(SettingsFile()).ReadString("lstformat", "5", ""), "1");
}

TEST_F(FormatPickerTest, NamesOfNoProfileSelectNothing)
{
    const struct {
        const char* Settings;
        const char* Shown;
    } cases[] = {
        {"[settings]\nFormatCode=9999\nFormatName=Bogus\n[lstformat]\n0=0\n", "Bogus"},
        {"[settings]\nFormatCode=9999\n[lstformat]\n1=0\n", "iPod Video H.264 (*.mp4)"},
        {"[settings]\nFormatCode=abc\nFormatName=  \n", "iPod Video H.264 (*.mp4)"},
    };
    for (const auto& c : cases) {
        Make(TFormatPicker::TMode::MainWindow, c.Settings);
        EXPECT_EQ(Picker->Edit()->text().toStdString(), c.Shown) << c.Settings;
        Picker->Open();
        EXPECT_EQ(Picker->CurrentRow(), -1) << c.Settings;
        Key(Qt::Key_Return); // nothing current: nothing happens
        EXPECT_TRUE(Picker->IsOpen()) << c.Settings;
    }
}
