#include "platform/profile/profile.h"

#include "common/atomicwrite.h"
#include "common/filebytes.h"
#include "common/paths.h"
#include "common/writebatch.h"
#include "platform/profile/profiledocument.h"
#include "platform/profile/threadcache.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace profile {
namespace {

bool HasLineBreak(const QString& s) { return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')); }

using DocumentPtr = std::shared_ptr<const ProfileDocument>;

// The documents of the files read last on this thread: a file read again with the same bytes is not
// parsed again.
struct ReadCache {
    struct Entry {
        QString path;
        DocumentPtr doc;
    };
    std::array<Entry, 4> entries;
    size_t next = 0;

    // The document of these bytes: the file's own first, else any file's (a document is what its
    // bytes make of it, whichever file they were read from).
    DocumentPtr Find(const QString& path, const QByteArray& bytes) const {
        for (const Entry& e : entries)
            if (e.doc && e.path == path && e.doc->Original() == bytes) return e.doc;
        for (const Entry& e : entries)
            if (e.doc && e.doc->Existed() && e.doc->Original().size() == bytes.size() && e.doc->Original() == bytes) return e.doc;
        return nullptr;
    }
    void Keep(const QString& path, DocumentPtr doc) {
        for (Entry& e : entries)
            if (e.doc && e.path == path) {
                e.doc = std::move(doc);
                return;
            }
        entries[next] = {path, std::move(doc)};
        next = (next + 1) % entries.size();
    }
};

// The system's name of a path, kept for the few paths used last on this thread.
struct NativeNames {
    std::array<std::pair<QString, QByteArray>, 4> names;
    size_t next = 0;
};
QByteArray NativeName(const QString& path) {
    NativeNames* cache = ThreadCache<NativeNames>();
    if (!cache) return QFile::encodeName(path);
    for (const auto& [known, native] : cache->names)
        if (!native.isEmpty() && known == path) return native;
    auto& slot = cache->names[cache->next];
    cache->next = (cache->next + 1) % cache->names.size();
    slot = {path, QFile::encodeName(path)};
    return slot.second;
}

bool Exists(const QByteArray& native) {
    struct stat st {};
    return ::stat(native.constData(), &st) == 0;
}

// The document of every missing file: an empty one.
const DocumentPtr& MissingDocument() {
    static const DocumentPtr missing = std::make_shared<const ProfileDocument>();
    return missing;
}

// The file as it is now; a missing file gives an empty document, nullptr when it exists but cannot be read.
DocumentPtr Load(const QString& path) {
    // The bytes go to a buffer used again for every read: a file that reads as before allocates nothing.
    struct Buffer {
        QByteArray bytes;
    };
    Buffer own;
    Buffer* const buffer = ThreadCache<Buffer>();
    QByteArray& bytes = buffer ? buffer->bytes : own.bytes;
    const QByteArray native = NativeName(path);
    if (!common::ReadNativeFileBytesInto(native, bytes)) return Exists(native) ? nullptr : MissingDocument();
    ReadCache* const cache = ThreadCache<ReadCache>();
    if (DocumentPtr known = cache ? cache->Find(path, bytes) : nullptr) return known;
    auto doc = std::make_shared<const ProfileDocument>(std::exchange(bytes, QByteArray()));
    if (cache) cache->Keep(path, doc);
    return doc;
}

}  // namespace

std::shared_ptr<const ProfileDocument> DocumentOf(const QByteArray& bytes) {
    ReadCache* const cache = ThreadCache<ReadCache>();
    if (DocumentPtr known = cache ? cache->Find(QString(), bytes) : nullptr) return known;
    auto doc = std::make_shared<const ProfileDocument>(bytes);
    if (cache) cache->Keep(QString(), doc);
    return doc;
}

namespace {

std::function<void(const QString&)> saveObserver;

// Writes the document back, atomically, as note tells the commit; a document whose bytes are the
// file's leaves the file alone, unless it is a kind's whole save, which replaces the file always.
// The document saved becomes the read cache's document of the file: reading what was just written
// does not parse it again.
bool Save(ProfileDocument&& doc, const QString& path, QString* error, common::WriteNote note) {
    const bool whole = note.what == common::WriteNote::Whole;
    if (!doc.Edited() && !whole) return true;
    QByteArray data = doc.Bytes();
    if (!whole && (doc.Existed() ? data == doc.Original() : data.isEmpty())) return true;
    if (saveObserver) saveObserver(path);
    if (!common::WriteFileAtomically(path, data, error, note)) return false;
    ReadCache* const cache = ThreadCache<ReadCache>();
    if (cache && doc.Rebasable()) {
        doc.Rebase(std::move(data));
        cache->Keep(path, std::make_shared<const ProfileDocument>(std::move(doc)));
    }
    return true;
}

// Places at most size - 1 characters of text in returned; their count.
int Returned(const QString& text, QString& returned, int size) {
    returned = size > 0 ? text.left(size - 1) : QString();
    return static_cast<int>(returned.size());
}

// A file without any write permission is read-only for every user, as the read-only attribute is.
bool MayWrite(const QString& path) {
    if (path.isEmpty()) return false;
    const QByteArray native = NativeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) return true;  // missing: it will be created
    return S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) && ::access(native.constData(), W_OK) == 0;
}

// Files resolved on this thread: the answer, and the path as common::ResolvePath first tries it (the
// parts joined, without empty and "." ones), both as the system names them.
struct KnownPath {
    QString resolved;
    QByteArray found;
    QByteArray given;
};
using KnownPaths = QHash<QString, KnownPath>;

// The files an open batch holds in memory, in the order first used.
struct BatchState final : common::WriteBatch::Held {
    struct File {
        QString path;
        DocumentPtr read;                      // as read (shared with the read cache)
        std::optional<ProfileDocument> edited;  // the batch's own copy, from the first change on
        bool writable = false;
        common::WriteNote note = common::kPartWritten;  // a kind's whole save among the writes wins

        const ProfileDocument& Doc() const { return edited ? *edited : *read; }
        ProfileDocument& Edit() {
            if (!edited) edited.emplace(*read);
            return *edited;
        }
    };
    QList<File> files;
    QList<std::pair<QString, QString>> paths;  // the files named in the batch, resolved once each

    // The batch's copy of the file, read on first use; nullptr when it exists but cannot be read.
    File* Get(const QString& path) {
        for (File& f : files)
            if (f.path == path) return &f;
        DocumentPtr doc = Load(path);
        if (!doc) return nullptr;
        files.append({path, std::move(doc), std::nullopt, MayWrite(path)});
        return &files.last();
    }

    bool Save(QString* error) override {
        bool ok = true;
        for (File& f : files) {
            QString why;
            if (f.note.what == common::WriteNote::Whole && !f.edited) f.Edit();
            if (!f.edited || profile::Save(std::move(*f.edited), f.path, &why, f.note)) continue;
            if (error && ok) *error = why;
            ok = false;
        }
        return ok;
    }
};

// The open batch's files, or nullptr outside a batch.
BatchState* Batch() {
    common::WriteBatch* open = common::WriteBatch::Open();
    return open ? &open->Holding<BatchState>() : nullptr;
}

// The file a path names. Inside a batch each name is resolved once: the batch's files change only
// through it.
QString BatchPath(BatchState* batch, const QString& file) {
    if (!batch) return ProfilePath(file);
    for (const auto& [name, path] : batch->paths)
        if (name == file) return path;
    batch->paths.append({file, ProfilePath(file)});
    return batch->paths.last().second;
}

// The file a path names as it is now, read outside a batch (nullptr when the path is empty or the
// file cannot be read). A file found before under the very name given is read without first looking
// whether it is still there: the read tells, and a file gone is looked for again.
DocumentPtr ReadNow(const QString& file) {
    if (const KnownPaths* const known = ThreadCache<KnownPaths>()) {
        const auto it = known->constFind(file);
        if (it != known->constEnd() && it->given == it->found) {
            const QString resolved = it->resolved;
            DocumentPtr doc = Load(resolved);
            if (doc != MissingDocument()) return doc;
        }
    }
    const QString path = ProfilePath(file);
    return path.isEmpty() ? nullptr : Load(path);
}

// Calls read with the document to read (the open batch's copy, or the file as it is now); false
// when the path is empty or the file cannot be read.
template <typename Read>
bool ReadDocument(const QString& file, Read read) {
    BatchState* const batch = Batch();
    if (!batch) {
        const DocumentPtr doc = ReadNow(file);
        if (doc) read(*doc);
        return doc != nullptr;
    }
    const QString path = BatchPath(batch, file);
    const BatchState::File* f = path.isEmpty() ? nullptr : batch->Get(path);
    if (f) read(f->Doc());
    return f != nullptr;
}

QString CannotWrite(const QString& path) {
    return QStringLiteral("%1: %2").arg(path.isEmpty() ? QStringLiteral("(no file name)") : path, qt_error_string(EACCES));
}

// Applies edit to the file: at once (one read, at most one replacement of the file), or to the open
// batch's copy, saved when the batch ends. Nothing is copied or written when holds(document) tells
// that the edit would change nothing; otherwise edit gets a copy of the document holds was asked
// about. A failure names the file and the reason in *error.
template <typename Edit, typename Holds>
bool Change(const QString& file, Edit edit, Holds holds, QString* error = nullptr,
            common::WriteNote note = common::kPartWritten) {
    BatchState* const batch = Batch();
    const QString path = BatchPath(batch, file);
    const auto refuse = [&] {
        if (error) *error = CannotWrite(path.isEmpty() ? file : path);
        return false;
    };
    if (batch) {
        BatchState::File* f = path.isEmpty() ? nullptr : batch->Get(path);
        if (!f || !f->writable) return refuse();
        if (!holds(f->Doc())) edit(f->Edit());
        if (note.what == common::WriteNote::Whole) f->note = note;
        return true;
    }
    if (!MayWrite(path)) return refuse();
    const DocumentPtr read = Load(path);
    if (!read) return refuse();
    ProfileDocument doc = *read;
    if (holds(*read)) {
        if (note.what != common::WriteNote::Whole) return true;
    } else {
        edit(doc);
    }
    return Save(std::move(doc), path, error, note);
}

}  // namespace

qsizetype SectionCursor::Of(const ProfileDocument& doc, const QString& section) {
    if (!known_ || section != section_) {
        section_ = section;
        at_ = doc.SectionAt(section);
        known_ = true;
    }
    return at_;
}

QString ProfilePath(const QString& file) {
    if (file.isEmpty()) return QString();
    KnownPaths* const known = ThreadCache<KnownPaths>();
    if (known) {
        const auto it = known->constFind(file);
        if (it != known->constEnd()) {
            if (Exists(it->found) && (it->given == it->found || !Exists(it->given))) return it->resolved;
            known->erase(it);
        }
    }
    const QString p = common::ResolvePath(file);
    if (!QDir::isAbsolutePath(p)) return QString();
    const QByteArray found = QFile::encodeName(p);
    if (known && Exists(found)) {
        if (known->size() >= 64) known->clear();
        QStringList parts = QString(file).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        parts.removeAll(QStringLiteral("."));
        known->insert(file, {p, found, QFile::encodeName(QLatin1Char('/') + parts.join(QLatin1Char('/')))});
    }
    return p;
}

int GetPrivateProfileString(const QString& section, const QString& key, const QString& def, QString& returned,
                            int size, const QString& file) {
    QString text = def;
    ReadDocument(file, [&](const ProfileDocument& doc) {
        if (const auto v = doc.Value(section, key)) text = *v;
    });
    return Returned(text, returned, size);
}

ProfileSnapshot::ProfileSnapshot(const QString& file) {
    BatchState* const batch = Batch();
    if (!batch) {
        doc_ = ReadNow(file);  // shared with the read cache: documents read are never changed
        return;
    }
    const QString path = BatchPath(batch, file);
    if (path.isEmpty()) return;
    // A batch's copy goes on changing: the snapshot takes its own.
    if (const BatchState::File* f = batch->Get(path))
        doc_ = f->edited ? std::make_shared<const ProfileDocument>(*f->edited) : f->read;
}

ProfileSnapshot::~ProfileSnapshot() = default;

std::optional<QString> ProfileSnapshot::Value(const QString& section, const QString& key) const {
    return doc_ ? doc_->Value(section_.Of(*doc_, section), key) : std::nullopt;
}

int ProfileSnapshot::GetString(const QString& section, const QString& key, const QString& def, QString& returned,
                               int size) const {
    return Returned(Value(section, key).value_or(def), returned, size);
}

bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value, const QString& file) {
    return WritePrivateProfileStrings({{section, key, value}}, file);
}

bool WritePrivateProfileStrings(const QList<ProfileWrite>& writes, const QString& file, QString* error,
                                common::WriteNote note) {
    for (const ProfileWrite& w : writes) {
        if (HasLineBreak(w.section) || HasLineBreak(w.key) || HasLineBreak(w.value)) {
            if (error) *error = QStringLiteral("%1: a line break in a section, key or value").arg(file);
            return false;
        }
    }
    // The writes the document holds already, up to the first it does not, change nothing: the edit
    // starts at that one. A run of writes to one section looks the section up once.
    auto first = writes.begin();
    return Change(
        file,
        [&](ProfileDocument& doc) {
            // Each run of writes to one section as one edit of it.
            const ProfileWrite* w = writes.constData() + (first - writes.begin());
            const ProfileWrite* const end = writes.constData() + writes.size();
            while (w != end) {
                const ProfileWrite* run = w + 1;
                while (run != end && run->section == w->section) ++run;
                doc.SetKeys(doc.SectionAt(w->section), w, run);
                w = run;
            }
        },
        [&](const ProfileDocument& doc) {
            SectionCursor at;
            first = std::find_if_not(writes.begin(), writes.end(), [&](const ProfileWrite& w) {
                return doc.Holds(at.Of(doc, w.section), w.key, w.value);
            });
            return first == writes.end();
        },
        error, note);
}

bool DeleteProfileKey(const QString& section, const QString& key, const QString& file) {
    return Change(
        file, [&](ProfileDocument& doc) { doc.RemoveKey(section, key); },
        [&](const ProfileDocument& doc) { return !doc.Value(section, key); });
}

bool DeleteProfileSection(const QString& section, const QString& file) {
    return Change(
        file, [&](ProfileDocument& doc) { doc.RemoveSection(section); }, [](const ProfileDocument&) { return false; });
}

bool WritePrivateProfileString(const QString& section, const QString& key, std::nullptr_t, const QString& file) {
    return DeleteProfileKey(section, key, file);
}

bool WritePrivateProfileString(const QString& section, std::nullptr_t, std::nullptr_t, const QString& file) {
    return DeleteProfileSection(section, file);
}

QStringList ProfileSectionNames(const QString& file) {
    QStringList out;
    ReadDocument(file, [&](const ProfileDocument& doc) { out = doc.SectionNames(); });
    return out;
}

QStringList ProfileKeys(const QString& section, const QString& file) {
    QStringList out;
    ReadDocument(file, [&](const ProfileDocument& doc) { out = doc.Keys(section); });
    return out;
}

void SetSaveObserver(std::function<void(const QString& path)> observer) {
    saveObserver = std::move(observer);
}

}  // namespace profile
