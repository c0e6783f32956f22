/*
 * Recognises test-data files by their header bytes, turns them into list rows, and loads or
 * rewrites whole files. For a listing, each file name goes through the row reader, which picks a
 * layout by the ending, reads one block from the start of the file and checks kind text and
 * version before it fills the row. Older valve-train files share an ending with the current ones
 * and are told apart by their kind text. Loading and rewriting work apart from the listing and
 * check neither kind nor version.
 */
#include "records/datafolder.h"

#include "common/atomicwrite.h"
#include "common/vbtext.h"
#include "records/binaryrecord.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace records {

// Compared for equality after the padding is trimmed, so the older "Valve Train" never matches the
// current valve-train text.
const char* const kCycleFileID = "Morvanel Cycle";
const char* const kValveTrainFileID = "Morvanel ValveTrain";
const char* const kOldValveTrainFileID = "Valve Train";

namespace {
// Header places the list reads (the records' packed layouts).
constexpr int kCycleHeaderSize = 638;
constexpr int kValveTrainHeaderSize = 672;
// The check info follows the header directly, so a current file needs at least 638 + 1724 = 2362
// bytes for a cycle and 672 + 1724 = 2396 for a valve train.
constexpr int kCheckInfoSize = 1724;
constexpr int kOldHeaderSize = 836;
constexpr int kTestNumberWidth = 50;
constexpr int kObjectOfTestWidth = 50;

// A field that lies partly or wholly past the end of b gives a shorter or empty text, because
// mid() clips to the bytes present.
QString TextAt(const QByteArray& b, int offset, int width)
{
    return vb::TrimFixed(vb::FromCp1252(b.mid(offset, width))).trimmed();
}

float SingleAt(const QByteArray& b, int offset)
{
    RecordReader r(b, offset);
    return r.Single();
}

// The older layout has its own offsets and a 30-byte kind text. Its size is checked before any
// field is read, and row is changed only once kind and version have passed.
bool ReadOldRow(const QByteArray& head, DataFileRow* row)
{
    if (head.size() < kOldHeaderSize || TextAt(head, 0, 30) != QLatin1String(kOldValveTrainFileID))
        return false;
    const float fileVersion = SingleAt(head, 580);
    // Written as a negated range so that a NaN from damaged bytes is refused too; every comparison
    // with NaN is false.
    if (!(fileVersion >= 2.5f && fileVersion <= 3.5f))
        return false;
    row->description = TextAt(head, 70, 20);
    row->objectOfTest = TextAt(head, 90, 20);
    row->date = ListDate(TextAt(head, 32, 12));
    row->time = TextAt(head, 44, 8);
    row->fileType = QStringLiteral("ValveTrain");
    row->kind = DataFileKind::OldValveTrain;
    return true;
}
}  // namespace

QString ProgramVersionText()
{
    return QStringLiteral("%1.%2").arg(common::kProgramMajorVersion).arg(common::kProgramMinorVersion);
}

// Both stamps have a constant length, 10 and 8 characters, which exactly fills the header's date
// and time fields.
QString DataFileDate(const QDateTime& when) { return when.date().toString(QStringLiteral("MM-dd-yyyy")); }
QString DataFileTime(const QDateTime& when) { return when.time().toString(QStringLiteral("HH:mm:ss")); }

bool VersionAccepted(const QString& version, float databaseVersionNumber)
{
    const double v = vb::Val(version.trimmed());
    // Both sides must be single precision. As a double, 3.3 is slightly larger than 3.3f, so a
    // file of exactly the database's version would otherwise be refused.
    return v >= 1 && static_cast<float>(v) <= databaseVersionNumber;
}

QString ListDate(const QString& headerDate)
{
    const QString t = headerDate.trimmed();
    // The four-digit year sits at opposite ends of the two patterns, so no text can match both.
    static const QRegularExpression mdy(QStringLiteral("^(\\d{1,2})[-/](\\d{1,2})[-/](\\d{4})$"));
    static const QRegularExpression ymd(QStringLiteral("^(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})$"));
    QDate d;
    if (const auto m = mdy.match(t); m.hasMatch())
        d = QDate(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    else if (const auto m2 = ymd.match(t); m2.hasMatch())
        d = QDate(m2.captured(1).toInt(), m2.captured(2).toInt(), m2.captured(3).toInt());
    // "12-13-2026" becomes "2026-12-13", while "13-12-2026" matches the pattern but has no month
    // 13, so it is returned as it stands.
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : t;
}

bool ReadDataFileBytes(const QString& path, QByteArray* bytes, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    // Checked before readAll(), which would otherwise allocate memory for the whole file.
    if (file.size() > kDataFileLimitBytes) {
        if (error)
            *error = QStringLiteral("\"%1\" is too large to be a test-data file (%2 bytes).").arg(path).arg(file.size());
        return false;
    }
    *bytes = file.readAll();
    // readAll() returns whatever it got even after a failure, so only the file's error state
    // reveals a partial read.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool RewriteDataFile(const QString& path, const QByteArray& records, QString* error)
{
    return RewriteDataFile(path, [&](const common::AtomicSink& write) { return write(records.constData(), records.size()); },
                           error);
}

bool RewriteDataFile(const QString& path, const std::function<bool(const common::AtomicSink&)>& records,
                     QString* error)
{
    // The existing file stays open for the whole rewrite, since the bytes past the new records are
    // copied out of it.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SetError(error, QStringLiteral("Cannot open \"%1\": %2").arg(path, file.errorString()));
        return false;
    }
    // Separates a failure to read the old file from a failure to write the new one; both make the
    // atomic write return false.
    bool readFailed = false;
    const bool written = common::WriteFileAtomically(
        path,
        [&](const common::AtomicSink& write) {
            // Counts the bytes the records callback hands over, which is where the old tail
            // begins. With 2362 bytes of records and a 10000-byte file, the copy starts at 2362
            // and adds 7638 bytes.
            qint64 at = 0;
            if (!records([&](const char* data, qint64 size) {
                    at += size;
                    return write(data, size);
                }))
                return false;
            // The bytes past the records stay, a chunk at a time.
            if (file.size() <= at)
                return true;
            if (!file.seek(at)) {
                readFailed = true;
                return false;
            }
            return common::CopyRest(file, write, &readFailed);
        },
        error);
    // Set after the atomic writer has returned, so this message replaces any text the writer left
    // in error.
    if (readFailed)
        SetError(error, QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString()));
    return written;
}

bool ReadDataFileRow(const QString& folder, const QString& fileName, float databaseVersionNumber, DataFileRow* row)
{
    const QString ending = fileName.right(3).toUpper();
    const bool cycle = ending == QLatin1String("CYC");
    if (!cycle && ending != QLatin1String("VLT"))
        return false;
    QFile file(QDir(folder).filePath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const int headerSize = cycle ? kCycleHeaderSize : kValveTrainHeaderSize;
    // May return fewer bytes than asked for; each branch below tests the size against its own
    // layout.
    const QByteArray head = file.read(headerSize + kCheckInfoSize);
    file.close();

    // Filled locally first, so the caller's row stays untouched when the file is refused.
    DataFileRow r;
    r.fileName = fileName;
    // Must come before the size test below: an older file needs only its 836-byte header and may
    // be shorter than 2396 bytes.
    if (!cycle && TextAt(head, 0, 20) == QLatin1String(kOldValveTrainFileID)) {
        if (!ReadOldRow(head, &r))
            return false;
    } else {
        if (head.size() < headerSize + kCheckInfoSize)
            return false;
        if (TextAt(head, 0, 20) != QLatin1String(cycle ? kCycleFileID : kValveTrainFileID))
            return false;
        if (!VersionAccepted(vb::FromCp1252(head.mid(20, 10)), databaseVersionNumber))
            return false;
        // The check info opens with these two texts, at 638 and 688 in a cycle file and at 672 and
        // 722 in a valve-train file.
        r.description = TextAt(head, headerSize, kTestNumberWidth);
        r.objectOfTest = TextAt(head, headerSize + kTestNumberWidth, kObjectOfTestWidth);
        r.date = ListDate(TextAt(head, 30, 10));
        r.time = TextAt(head, 40, 8);
        r.fileType = cycle ? QStringLiteral("Cycle") : QStringLiteral("ValveTrain");
        r.kind = cycle ? DataFileKind::Cycle : DataFileKind::ValveTrain;
    }
    *row = r;
    return true;
}

std::vector<DataFileRow> ListDataFolder(const QString& folder, float databaseVersionNumber)
{
    std::vector<DataFileRow> rows;
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names) {
        DataFileRow row;
        // A refused file is skipped without a message, so one damaged file does not stop the
        // listing.
        if (ReadDataFileRow(folder, name, databaseVersionNumber, &row))
            rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace records
