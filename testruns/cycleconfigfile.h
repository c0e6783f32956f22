#pragma once
// The cycle configuration file ("Cycle Configurations.xml" and cycle options files): read into a
// configuration, saved from one, and the older INI form converted in place.
#include "common/backupkeeper.h"
#include "records/checkinfo.h"
#include "records/cycleinfo.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace testruns {

enum class CycleRead { Read, NotRecognised };

struct CycleFileContext {
    std::vector<int16_t> defaultRpm;  // the built-in RPMs of steps 1..31
    int32_t maxRPM = 0;
    QString templateFile;  // "CCBackup.xml" of the data folder
};

// ReadCycleInfo: a missing file, one whose root element is not <CycleConfigData> (an XML declaration,
// comments and blank lines before it are passed over) and one that does not parse give NotRecognised (out unchanged, the file untouched, *error set for the last). Missing
// values are created with their defaults; a value that is not a number takes its default.
// Opened: the file is only read (nothing written, no box of the store); a file that does not parse or
// lacks a value gives NotRecognised with *error saying why.
// adjusted (when given) gets one line for each value the file holds that is not used as it stands (out
// of its range, or no number): "CycleConfigurations/NumberOfSteps=9999: used as 4000".
CycleRead ReadCycleInfo(const QString& xmlFile, records::CycleConfiguration& out, const CycleFileContext& ctx,
                        QString* error = nullptr, records::FileUse use = records::FileUse::Own,
                        QStringList* adjusted = nullptr);

// What is wrong with the cycle configuration in use, as its reader finds it: it cannot be read, is
// empty, does not parse, or is not a cycle configuration. Empty when the reader takes it, or it is
// missing.
QString CycleFileDamage(const QString& xmlFile);
// The same of a file's bytes, and the names the reader reads in them.
common::ReadVerdict CycleVerdict(const QByteArray& bytes);

// SaveCycleInfo: the record's options, the initial ramp and steps 1..NumberOfSteps of the tables, one
// write of the whole file. Replace starts from the template whatever the file holds (an older INI
// form, another file chosen for Save As). False with *error naming the path and the reason when it
// could not be written or the existing file does not parse (it is then left whole).
enum class CycleSave { Update, Replace };
bool SaveCycleInfo(const QString& xmlFile, const records::CycleConfiguration& cfg, const CycleFileContext& ctx,
                   QString* error = nullptr, CycleSave mode = CycleSave::Update);

}  // namespace testruns
