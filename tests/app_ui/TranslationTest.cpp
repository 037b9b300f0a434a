#include "MainWindowDriver.h"

#include "app/FileListView.h"
#include "app/MessageTexts.h"
#include "app/QtMessageService.h"
#include "app/Translations.h"
#include "app/WinMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace tarnwick::test {
namespace {

const QStringList kFolders = {QStringLiteral(TARNWICK_TRANSLATIONS_DIR)};

using TranslationTest = TUiTest;

// What a user reads first: the command buttons, the menu buttons, the File menu and the list's header.
struct TMainTexts {
    QString Add, Remove, Settings, FileMenu, EditMenu, FirstFileEntry, SourceColumn;
};

TMainTexts MainTexts()
{
    TfrmMain window;
    window.show();
    auto* list = Control<TFileListView>(window, "lvFIles");
    // The header shows once a file is listed; the model names its columns all the same.
    return {Control<QToolButton>(window, "btnAdd")->text(),
            Control<QToolButton>(window, "btnRemove")->text(),
            Control<QToolButton>(window, "btnSettings")->text(),
            Control<QPushButton>(window, "menubtnFile")->text(),
            Control<QPushButton>(window, "menubtnEdit")->text(),
            Control<QMenu>(window, "mnuFile")->actions().value(0)->text(),
            list->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString()};
}

TEST_F(TranslationTest, GermanDesktopGetsGermanWindowsAndEnglishComesBackAfterwards)
{
    {
        const TTranslations german(QLocale(QLocale::German, QLocale::Germany), kFolders);
        ASSERT_TRUE(german.ProgramTranslated()) << "no tarnwick_de.qm in " << TARNWICK_TRANSLATIONS_DIR;
        const TMainTexts texts = MainTexts();
        EXPECT_EQ(texts.Add, QStringLiteral("Hinzufügen"));
        EXPECT_EQ(texts.Remove, QStringLiteral("Entfernen"));
        EXPECT_EQ(texts.Settings, QStringLiteral("Einstellungen"));
        EXPECT_EQ(texts.FileMenu, QStringLiteral("Datei"));
        EXPECT_EQ(texts.EditMenu, QStringLiteral("Bearbeiten"));
        EXPECT_EQ(texts.FirstFileEntry, QStringLiteral("&Hinzufügen"));
        EXPECT_EQ(texts.SourceColumn, QStringLiteral("Quelle"));
    }
    EXPECT_EQ(MainTexts().Add, QStringLiteral("Add"));
}

TEST_F(TranslationTest, EnglishAndLanguagesWithoutTranslationShowTheSourceTexts)
{
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::English, QLocale::UnitedKingdom),
                                  QLocale(QLocale::French, QLocale::France)}) {
        SCOPED_TRACE(locale.name().toStdString());
        const TTranslations translations(locale, kFolders);
        EXPECT_FALSE(translations.ProgramTranslated());
        const TMainTexts texts = MainTexts();
        EXPECT_EQ(texts.Add, QStringLiteral("Add"));
        EXPECT_EQ(texts.FileMenu, QStringLiteral("File"));
        EXPECT_EQ(texts.FirstFileEntry, QStringLiteral("&Add"));
        EXPECT_EQ(texts.SourceColumn, QStringLiteral("Source"));
    }
}

// German captions are longer: the buttons that carry them grow instead of cutting them, while the
// English window keeps its layout.
TEST_F(TranslationTest, GermanCaptionsFitTheirButtonsAndTheEnglishLayoutStays)
{
    const std::vector<std::vector<const char*>> rows = {
        {"btnAdd", "btnRemove", "btnClear", "btnSettings", "btnUp", "btnDown", "btnStart", "btnExit"},
        {"edDirectory", "btnBrows", "btnOpen"}};
    {
        const TTranslations german(QLocale(QLocale::German, QLocale::Germany), kFolders);
        TfrmMain window;
        window.show();
        for (const auto& row : rows) {
            int right = 0;
            for (const char* name : row) {
                SCOPED_TRACE(name);
                auto* control = Control<QWidget>(window, name);
                if (auto* button = qobject_cast<QAbstractButton*>(control)) {
                    EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 8, button->width());
                }
                EXPECT_GT(control->x(), right) << "overlaps the control before it";
                right = control->geometry().right();
            }
        }
        EXPECT_LE(Control<QWidget>(window, "btnExit")->geometry().right(), window.width());
    }
    TfrmMain window;
    window.show();
    EXPECT_EQ(Control<QWidget>(window, "btnExit")->geometry(), QRect(528, 62, 70, 58));
    EXPECT_EQ(Control<QWidget>(window, "edDirectory")->geometry(), QRect(124, 502, 508, 26));
    EXPECT_EQ(Control<QWidget>(window, "btnBrows")->geometry(), QRect(636, 502, 62, 26));
    EXPECT_EQ(Control<QWidget>(window, "btnOpen")->geometry(), QRect(702, 502, 60, 26));
}

// The message box as the user sees it: caption, text and the buttons' texts; No is clicked.
struct TShownBox {
    QString Caption, Text, Yes, No;
};

TShownBox ShowBox(const std::string& caption, const std::string& text)
{
    TShownBox shown;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        poll.stop();
        shown = {box->windowTitle(), box->text(), box->button(QMessageBox::Yes)->text(),
                 box->button(QMessageBox::No)->text()};
        box->button(QMessageBox::No)->click();
    });
    poll.start();
    TQtMessageService service;
    EXPECT_EQ(service.Show(caption, text, TMsgIcon::Question, mbYes | mbNo), TMsgResult::No);
    return shown;
}

TEST_F(TranslationTest, GermanMessagesTranslateTheirFixedLinesAndKeepNames)
{
    const std::string text = "The file cannot be read any more:\n/home/anna/Videos/beach.mp4\n"
                             "Put it back or remove it from the list, then press Start again.";
    {
        const TTranslations german(QLocale(QLocale::German, QLocale::Austria), kFolders);
        const TShownBox shown = ShowBox("Warning", text);
        EXPECT_EQ(shown.Caption, QStringLiteral("Warnung"));
        EXPECT_EQ(shown.Text, QStringLiteral("Die Datei kann nicht mehr gelesen werden:\n"
                                             "/home/anna/Videos/beach.mp4\n"
                                             "Stellen Sie sie wieder her oder entfernen Sie sie aus der Liste und "
                                             "klicken Sie dann erneut auf „Start“."));
        // Qt's own buttons follow when its German translation is installed.
        if (QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm"))) {
            EXPECT_EQ(shown.Yes, QStringLiteral("&Ja"));
            EXPECT_EQ(shown.No, QStringLiteral("&Nein"));
        }
        // Every fixed text the logic shows has its German text.
        for (const char* fixed : FixedMessageTexts())
            EXPECT_NE(TranslatedMessage(fixed), QString::fromUtf8(fixed)) << fixed;
    }
    const TShownBox shown = ShowBox("Warning", text);
    EXPECT_EQ(shown.Caption, QStringLiteral("Warning"));
    EXPECT_EQ(shown.Text, QString::fromStdString(text));
    EXPECT_EQ(shown.Yes, QStringLiteral("&Yes"));
}

} // namespace
} // namespace tarnwick::test
