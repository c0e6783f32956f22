#pragma once
// CheckInfo: the description of the parts under test. 43 fixed-width text fields plus 500 spare bytes,
// one table of fields (key, width, packed offset, caption, category, defaults), the packed 1724-byte
// form of data files, the INI form (section [Check Info]) and the kind test of "*.CHK" files.
// The XML form goes through the XML store and lives with the check-info page.
#include "common/writebatch.h"
#include "platform/profile/profile.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <utility>

namespace records {

class RecordWriter;
class RecordReader;

constexpr int kCheckInfoPackedSize = 1724;
constexpr int kCheckInfoKeyCount = 43;
constexpr int kCheckInfoReservedSize = 500;

// Every text field holds exactly its width in characters; a field never assigned holds NULs, and
// Reserved (never assigned by field) holds zero bytes until a file brings other bytes.
struct CheckInfo {
    CheckInfo();

    QString TestNumber, ObjectOfTest, CamshaftNumber, DurationLashInt, DurationLashExh, Duration050Int,
        Duration050Exh, LiftInt, LiftExh, LashInt, LashExh, ValveSpringNumber, InstalledHeightInt,
        InstalledHeightExh, InstalledPressureInt, InstalledPressureExh, OpenPressureInt, OpenPressureExh,
        RockerArms, RatioInt, RatioExh, CylinderHead, Retainers, Locks, ValveDiameterInt, ValveDiameterExh,
        ValveLengthInt, ValveLengthExh, ValveWeightInt, ValveWeightExh, PushRods, DiameterInt, DiameterExh,
        LengthInt, LengthExh, PushRodWeightInt, PushRodWeightExh, Comments, RockerStyle, SpringRate,
        ValveStemDiameter, WallThickness, FulcrumLength;
    QByteArray Reserved;

    bool operator==(const CheckInfo&) const = default;
};

// The seven categories of the check-info page, in tree order.
enum class CheckInfoCategory { General, Camshaft, ValveSpring, RockerArm, CylinderHead, PushRod, Comments };
extern const std::array<const char*, 7> kCheckInfoCategoryNames;

struct CheckInfoField {
    const char* key;      // key of both text forms (also the field's name)
    int keyNo;            // place in the key order, 1..43
    int width;            // characters
    int offset;           // byte offset in the packed form
    QString CheckInfo::*member;
    const char* caption;  // row caption on the pages
    CheckInfoCategory category;
    // Defaults with UseDefaultCheckInfo set (XML, INI) and cleared (XML, INI).
    const char* xmlDefault;
    const char* iniDefault;
    const char* xmlCleared;
    const char* iniCleared;
};

// The 43 persisted fields in key order (index = keyNo - 1).
extern const std::array<CheckInfoField, kCheckInfoKeyCount> kCheckInfoFields;

// The field of a key or caption (exact, case-sensitive), nullptr when none.
const CheckInfoField* CheckInfoFieldByKey(const QString& key);
const CheckInfoField* CheckInfoFieldByCaption(const QString& caption);
// The fields of one category, in key order.
QList<const CheckInfoField*> CheckInfoFieldsOf(CheckInfoCategory category);

enum class CheckInfoForm { Xml, Ini };
QString CheckInfoDefault(const CheckInfoField& f, CheckInfoForm form, bool useDefaultCheckInfo);

// A field stored: cut to its width, padded with blanks.
void SetField(CheckInfo& ci, const CheckInfoField& f, const QString& text);
// A field as shown and written: without leading and trailing blanks (NUL padding counts as blank).
QString FieldText(const CheckInfo& ci, const CheckInfoField& f);
// The 43 fields set to blanks; Reserved kept.
void ClearFields(CheckInfo& ci);

void WritePacked(RecordWriter& w, const CheckInfo& ci);
void ReadPacked(RecordReader& r, CheckInfo& ci);

// Section [Check Info] of an INI file. Reading gives each missing or empty key its INI default and
// writes the non-empty defaults back into the file (one replace of the file). Writing sets all 43
// keys as one atomic change. Both return false with *error naming the path when the file could not
// be written (the old file stays whole).
extern const char* const kCheckInfoSection;  // "Check Info"

// How a reader treats its file: the program's own files get the defaults of missing values written
// into them; a file the operator opens is only read, and a value it lacks makes it damaged.
enum class FileUse { Own, Opened };
// The message part for a damaged file: what it lacks, the first of them by name.
QString MissingValuesText(const QStringList& missing);

// Opened: nothing is written, and a file that lacks a key gives false, ci as it was and *error
// saying what is missing.
bool ReadCheckInfoIni(const QString& iniFile, CheckInfo& ci, bool useDefaultCheckInfo, QString* error = nullptr,
                      FileUse use = FileUse::Own);
bool WriteCheckInfoIni(const QString& iniFile, const CheckInfo& ci, QString* error = nullptr);
// A value as an INI line can hold it: each line break (CR LF, CR or LF) becomes one blank.
QString IniLineValue(const QString& value);

// Reads values of an INI file as the INI value control does: a missing or empty key gives the
// default, and a non-empty default is written back into the file. The file is read once, at the
// first Read; the write-backs are gathered and made as one atomic change by Finish(), which names
// the path and the reason in *error when it fails. From the first Read to Finish a profile write
// batch is open, so the write-backs change the copy already read instead of reading the file again.
class IniValueReader {
public:
    // Opened: only read; a key the file lacks reads as its default and is listed in Missing().
    explicit IniValueReader(QString file, FileUse use = FileUse::Own);
    ~IniValueReader();
    // *found (when given): the file holds a value for the key (not its default).
    QString Read(const QString& section, const QString& key, const QString& def, bool* found = nullptr);
    bool Finish(QString* error = nullptr);
    const QString& File() const { return file_; }
    const QStringList& Missing() const { return missing_; }

private:
    QString file_;
    std::optional<common::WriteBatch> batch_;
    std::unique_ptr<profile::ProfileSnapshot> snapshot_;
    QList<profile::ProfileWrite> pending_;
    FileUse use_;
    QStringList missing_;
};

// Kind test of a check-info file: line 2 beginning with "TestNumber=" is the INI form (*iniForm true),
// line 2 holding "<CheckInfo>" the XML form (*iniForm false). Any other file, a missing one or one of
// fewer than two lines gives false and leaves *iniForm as it was.
bool MorvanelCheckInfoFile(const QString& fileName, bool* iniForm);

}  // namespace records
