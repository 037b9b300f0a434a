#pragma once

#include "core/ListDocument.h"

namespace tarnwick {

class TFileQueue;
class TIniFile;

// The list as a document: the queue's rows in order, with their ticks and edits, and the chosen profile
// with the settings stored for it.
TListDocument ListDocumentOf(const TFileQueue& queue, const TIniFile& settings);
// Makes the document's profile, with its settings, the chosen one.
void ChooseDocumentProfile(const TListDocument& document, TIniFile& settings);

} // namespace tarnwick
