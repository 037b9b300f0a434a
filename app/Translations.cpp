#include "app/Translations.h"

#include "app/QtFileNames.h"
#include "core/GlobalObject.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace tarnwick {

QStringList TranslationFolders()
{
    return {FileNameText(ProgramDataFolder() + "translations"), FileNameText(ProgramFolder() + "translations")};
}

TTranslations::TTranslations(const QLocale& locale, const QStringList& folders)
{
    // The languages in the user's order; English, the source texts' language, ends the search.
    for (QString language : locale.uiLanguages()) {
        language.replace(QLatin1Char('-'), QLatin1Char('_'));
        if (language == QLatin1String("C") || language.startsWith(QLatin1String("en")))
            return;
        for (const QString& folder : folders)
            if (ProgramTexts.load(QStringLiteral("tarnwick_") + language, folder)) {
                ProgramLoaded = QCoreApplication::installTranslator(&ProgramTexts);
                // Qt's own dialogs and standard buttons in the same language.
                QtLoaded = QtTexts.load(QStringLiteral("qtbase_") + language,
                                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
                           QCoreApplication::installTranslator(&QtTexts);
                return;
            }
    }
}

TTranslations::~TTranslations()
{
    if (QtLoaded)
        QCoreApplication::removeTranslator(&QtTexts);
    if (ProgramLoaded)
        QCoreApplication::removeTranslator(&ProgramTexts);
}

} // namespace tarnwick
