/*
 * Lists the English fixed message texts, marked under the "Messages" context for Qt's translation
 * tools, and translates message texts when they are shown. QT_TRANSLATE_NOOP only marks each
 * string for extraction and leaves the array holding the English text. The lookup happens in
 * TranslatedMessage, which splits a message at newlines and translates each line on its own. A
 * message can therefore mix fixed lines with lines holding names or numbers.
 * QCoreApplication::translate gives back the source text for lines that have no translation.
 */
#include "app/MessageTexts.h"

#include <QCoreApplication>
#include <QStringList>

namespace tarnwick {

namespace {

// The logic keeps its texts in English; the translations live here, on the Qt side.
const char* const kFixedMessageTexts[] = {
    QT_TRANSLATE_NOOP("Messages", "Warning"),
    QT_TRANSLATE_NOOP("Messages", "Trim"),
    QT_TRANSLATE_NOOP("Messages", "Water Mark"),
    QT_TRANSLATE_NOOP("Messages", "Join without re-encoding"),
    QT_TRANSLATE_NOOP("Messages", "Don't ask again"),
    QT_TRANSLATE_NOOP("Messages", "An unexpected error occurred."),
    QT_TRANSLATE_NOOP("Messages",
                      "The ticked files have the same video and sound formats, so they can be joined without "
                      "re-encoding: much faster, and with nothing of their quality lost. The output then keeps "
                      "the files' own picture size, frame rate and sound settings instead of the profile's."),
    QT_TRANSLATE_NOOP("Messages", "Join them without re-encoding?"),
    QT_TRANSLATE_NOOP("Messages", "Join anyway?"),
    QT_TRANSLATE_NOOP("Messages", "Please select a file by clicking the check box!"),
    QT_TRANSLATE_NOOP("Messages", "The file cannot be read any more:"),
    QT_TRANSLATE_NOOP("Messages", "Put it back or remove it from the list, then press Start again."),
    QT_TRANSLATE_NOOP("Messages", "Cannot write to the output folder:"),
    QT_TRANSLATE_NOOP("Messages", "Choose another output folder, then press Start again."),
    QT_TRANSLATE_NOOP("Messages", "Error output Video Size.Use the default size 320x240?"),
    QT_TRANSLATE_NOOP("Messages", "The conversion failed:"),
    QT_TRANSLATE_NOOP("Messages", "The output was written, but some of the input could not be used:"),
    QT_TRANSLATE_NOOP("Messages",
                      "A watermark item could not be drawn; the frames it belongs on were written unchanged:"),
    QT_TRANSLATE_NOOP("Messages", "Do you really want to exit?"),
    QT_TRANSLATE_NOOP("Messages", "This file could not be added:"),
    QT_TRANSLATE_NOOP("Messages", "These files could not be added:"),
    QT_TRANSLATE_NOOP("Messages", "Please enter numerical."),
    QT_TRANSLATE_NOOP("Messages", "The start of the trim must come before the end of the file."),
    QT_TRANSLATE_NOOP("Messages", "The end of the trim must come after its start."),
};

} // namespace

// The span covers the whole array, whose size is fixed by its initializer.
std::span<const char* const> FixedMessageTexts() { return kFixedMessageTexts; }

QString TranslatedMessage(const std::string& text)
{
    QStringList lines = QString::fromStdString(text).split(u'\n');
    for (QString& line : lines)
        if (!line.isEmpty())
            line = QCoreApplication::translate("Messages", line.toUtf8().constData());
    // Empty lines are kept as they are, so the joined text has the same layout as the input.
    return lines.join(u'\n');
}

} // namespace tarnwick
