#pragma once

#include <QFile>
#include <QString>
#include <string>

namespace window {

// A file's name as the system takes it, bytes that need not be valid in the locale's encoding,
// and as Qt shows and asks for it. The editor and the documents below keep the system's bytes.
inline std::string toLocalPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}
inline QString fromLocalPath(const std::string& path) { return QFile::decodeName(path.c_str()); }

}  // namespace window
