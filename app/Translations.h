#pragma once

#include <QLocale>
#include <QStringList>
#include <QTranslator>

namespace tarnwick {

// Where the program's translations lie: the installed data folder, or beside the program in a build.
QStringList TranslationFolders();

// The program's translation and Qt's own for the locale's languages, installed while this lives.
// English needs none: without a file for the language the source texts show.
class TTranslations {
public:
    explicit TTranslations(const QLocale& locale, const QStringList& folders = TranslationFolders());
    ~TTranslations();
    TTranslations(const TTranslations&) = delete;
    TTranslations& operator=(const TTranslations&) = delete;

    bool ProgramTranslated() const { return ProgramLoaded; }

private:
    QTranslator ProgramTexts;
    QTranslator QtTexts;
    bool ProgramLoaded = false;
    bool QtLoaded = false;
};

} // namespace tarnwick
