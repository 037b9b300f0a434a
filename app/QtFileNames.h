#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

namespace tarnwick {

// File names are the file system's bytes; windows show and take them as the
// file system decodes and encodes them.
inline QString FileNameText(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }
inline std::string FileNameBytes(const QString& name) { return QFile::encodeName(name).toStdString(); }

} // namespace tarnwick
