#pragma once
// Screen files: one test screen in INI form, section [Controls Information] with NumberControls and one
// section "Control n" per item record. ReadControlsINI fills the screen in use from a file,
// WriteControlsINI writes it, MorvanelControlFile tells a screen file from any other file.
#include "common/backupkeeper.h"
#include "records/checkinfo.h"
#include "records/controlinfo.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace screens {

// Containers of a screen: the pool that records are built into.
constexpr int kMaxControls = records::kMaxScreenItems;
// The highest NumSignals a record keeps: data sets 1 to NumSignals + 1 must stay within 20.
constexpr int kMaxNumSignals = records::kDataSets - 1;

// The progress window the reader and writer show, and the reader's trace points ("Start", "1", "2",
// "3", "End"); none in tests.
class ScreenFileProgress {
public:
    virtual ~ScreenFileProgress() = default;
    virtual void Show(const QString& message, int max, bool centred) = 0;
    virtual void Step(int done) = 0;
    virtual void Close() = 0;
    virtual void Trace(const QString& /*point*/) {}
};

struct ScreenReadResult {
    bool replaced = false;     // the records were replaced (the file held at least one item)
    int badValues = 0;         // values that did not fit their field and took its default
    QString firstBadValue;     // "Control 3, LowValue=99999999999", for the log
    // Items of the sections past the first kMaxControls, in file order: no container can show them.
    std::vector<records::ControlInfo> beyond;
    // Read as an opened file: the keys the file lacks that its writer always writes ("Control 2,
    // ContainerInfoGood"); nothing was added to the file.
    QStringList missing;
};

// Reads the file into `active` and sets numberControls. Records are replaced only when the file's
// NumberControls is at least 1; sections whose ContainerInfoGood is false are skipped. Missing keys
// take their defaults and are added to the file. A value too large for its field (or a Boolean that
// is no Boolean) takes the field's default and reading goes on. Only the first kMaxControls sections
// become records; items in use past them are read the same way into `beyond`.
// NumSignals is capped at kMaxNumSignals.
// Opened: the file is only read; what it lacks is listed in missing instead of added.
ScreenReadResult ReadControlsINI(const QString& path, records::ControlArray& active, int& numberControls,
                                 ScreenFileProgress* progress = nullptr, records::FileUse use = records::FileUse::Own);

// Writes records 1 to numberControls of `active` as a new file (no key of an old file stays). The old
// file is replaced only once the new one is complete. False when the file could not be written, with
// the file and the system's reason in *error when given.
bool WriteControlsINI(const QString& path, const records::ControlArray& active, int numberControls,
                      ScreenFileProgress* progress = nullptr, QString* error = nullptr);

// What is wrong with a screen file in use: it cannot be read, is empty, holds no [Controls Information],
// or is cut short (sections of items it counts missing, or its last line stopped in the middle).
// Empty when it is whole or missing.
QString ScreenFileDamage(const QString& path);
// The same of a file's bytes, and the names the reader reads in them.
common::ReadVerdict ScreenVerdict(const QByteArray& bytes);

// True when line 2 of the file begins with "NumberControls=" (letter case as written).
bool MorvanelControlFile(const QString& fileName);

// NumberControls of a screen file as the reader takes it (default "0", written back when missing;
// clamped to 0 .. 30000, then capped at kMaxControls).
int ReadNumberControls(const QString& path);

// The section name of record i: "Control " and i.
QString ControlSection(int i);
// The key of data set k of a data-set field: "DataSetColor 12".
QString DataSetKey(const char* field, int k);

}  // namespace screens
