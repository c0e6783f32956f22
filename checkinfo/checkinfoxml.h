#pragma once
// The XML form of the check info: group "CheckInfo" under the given root, one element per key, read
// and written through the XML store.
#include "records/checkinfo.h"

#include <QString>

namespace checkinfo {

// The first line of the box for a check-info file that cannot be read.
QString CannotReadCheckInfo(const QString& file);

// Reads the 43 keys; a missing element is created with its XML default (the store saves the file at
// once). False with *error when the file could not be opened or parsed: the record is then left as
// it was and the file untouched. Opened: the file is only read, the store shows no box, and a file
// that lacks a key gives false too; *error then names the file and says why.
bool ReadCheckInfoXml(const QString& xmlFile, const QString& xmlRoot, records::CheckInfo& checkInfo,
                      bool useDefaultCheckInfo, QString* error = nullptr,
                      records::FileUse use = records::FileUse::Own);

// Writes the 43 keys (values without leading and trailing blanks) and saves the file once; a new
// file starts from the template. False with *error naming the path when the file could not be
// parsed or written; the old file then stays whole.
bool SaveCheckInfoXml(const QString& xmlFile, const QString& xmlRoot, const records::CheckInfo& checkInfo,
                      const QString& templateFile, QString* error = nullptr);

}  // namespace checkinfo
