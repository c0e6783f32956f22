#include "platform/registry/registrystore.h"

#include "common/atomicwrite.h"
#include "common/writebatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>

namespace registry {

namespace {

struct Entry {
    QString name;
    Value value;
    QString stored;     // the value's text as the file held it; empty once the value is set anew
    QByteArray unread;  // a line that could not be read, as the file held it: no value, written back as it is
    bool Readable() const { return unread.isEmpty(); }
};

struct Key {
    QString path;  // root name + "\" + normal key
    QList<Entry> values;
};

struct Document {
    QList<QByteArray> leading;  // lines before the first key that could not be read
    QList<Key> keys;
    QList<int> skipped;  // the numbers (from 1) of the lines that could not be read
};

const char* const kHeader = "; Morvanel registry store";

QString Escape(const QString& s) {
    QString out;
    out.reserve(s.size() + 2);
    for (const QChar c : s) {
        switch (c.unicode()) {
            case '\\': out += QLatin1String("\\\\"); break;
            case '"': out += QLatin1String("\\\""); break;
            case '\n': out += QLatin1String("\\n"); break;
            case '\r': out += QLatin1String("\\r"); break;
            case '\t': out += QLatin1String("\\t"); break;
            case 0: out += QLatin1String("\\0"); break;
            default: out += c;
        }
    }
    return out;
}

// Reads a quoted, escaped text starting at pos (which holds the opening quote); pos ends after the
// closing quote. False when the text is not well formed.
bool Unquote(const QString& line, int& pos, QString& out) {
    if (pos >= line.size() || line[pos] != QLatin1Char('"')) return false;
    ++pos;
    out.clear();
    while (pos < line.size()) {
        const QChar c = line[pos++];
        if (c == QLatin1Char('"')) return true;
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (pos >= line.size()) return false;
        switch (line[pos++].unicode()) {
            case '\\': out += QLatin1Char('\\'); break;
            case '"': out += QLatin1Char('"'); break;
            case 'n': out += QLatin1Char('\n'); break;
            case 'r': out += QLatin1Char('\r'); break;
            case 't': out += QLatin1Char('\t'); break;
            case '0': out += QChar(0); break;
            default: return false;
        }
    }
    return false;
}

bool ParseValue(const QString& data, Value& v) {
    if (data.startsWith(QLatin1String("sz:"))) {
        int pos = 3;
        v.type = REG_SZ;
        return Unquote(data, pos, v.text) && pos == data.size();
    }
    if (data.startsWith(QLatin1String("dword:"))) {
        const QString digits = data.mid(6);
        if (digits.isEmpty() || digits.size() > 8) return false;
        bool ok = false;
        v.type = REG_DWORD;
        v.number = digits.toUInt(&ok, 16);
        return ok;
    }
    if (data.startsWith(QLatin1String("hex("))) {
        const int close = data.indexOf(QLatin1String("):"));
        if (close < 0) return false;
        bool ok = false;
        v.type = data.mid(4, close - 4).toUInt(&ok);
        if (!ok) return false;
        const QString list = data.mid(close + 2);
        v.bytes.clear();
        if (list.isEmpty()) return true;
        for (const QString& b : list.split(QLatin1Char(','))) {
            const uint n = b.toUInt(&ok, 16);
            if (!ok || b.size() != 2) return false;
            v.bytes.append(static_cast<char>(n));
        }
        return true;
    }
    return false;
}

QString ValueText(const Value& v) {
    const bool raw = !v.bytes.isEmpty();  // a text or number held as raw bytes is written as bytes
    if (v.type == REG_SZ && !raw) return QStringLiteral("sz:\"") + Escape(v.text) + QLatin1Char('"');
    if (v.type == REG_DWORD && !raw) return QStringLiteral("dword:%1").arg(v.number, 8, 16, QLatin1Char('0'));
    QStringList bytes;
    for (const char b : v.bytes) bytes << QStringLiteral("%1").arg(static_cast<uint8_t>(b), 2, 16, QLatin1Char('0'));
    return QStringLiteral("hex(%1):").arg(v.type) + bytes.join(QLatin1Char(','));
}

// Reads a value line into e; false when it is not one.
bool ParseEntry(const QString& line, Entry& e) {
    int pos = 0;
    if (!Unquote(line, pos, e.name)) return false;
    if (pos >= line.size() || line[pos] != QLatin1Char('=')) return false;
    e.stored = line.mid(pos + 1);
    return ParseValue(e.stored, e.value);
}

// Success, or BadStore when the file exists but cannot be read, or not one of its lines reads as a
// store's (no key). A line that cannot be read is skipped and kept as it is.
int32_t LoadFile(const QString& path, Document& doc) {
    doc = Document{};
    QFile f(path);
    if (!f.exists()) return Success;
    if (!f.open(QIODevice::ReadOnly)) return BadStore;
    const QByteArray all = f.readAll();
    Key* current = nullptr;
    int number = 0;
    for (const QByteArray& bytes : all.split('\n')) {
        ++number;
        QString line = QString::fromUtf8(bytes);
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            doc.keys.append(Key{line.mid(1, line.size() - 2), {}});
            current = &doc.keys.last();
            continue;
        }
        Entry e;
        if (current && ParseEntry(line, e)) {
            current->values.append(e);
            continue;
        }
        doc.skipped.append(number);
        if (current) current->values.append(Entry{{}, {}, {}, bytes});
        else doc.leading.append(bytes);
    }
    return doc.keys.isEmpty() && !doc.skipped.isEmpty() ? BadStore : Success;
}

// The file's bytes; false with *error naming the file and the reason when it cannot be read.
bool ReadWhole(const QString& path, QByteArray& bytes, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = path + QStringLiteral(": ") + f.errorString();
        return false;
    }
    bytes = f.readAll();
    return true;
}

std::function<void(const QString&)> gSaveObserver;

int32_t SaveFile(const QString& path, const Document& doc, QString* error = nullptr) {
    QByteArray text = QByteArray(kHeader) + '\n';
    for (const QByteArray& line : doc.leading) text += line + '\n';
    for (const Key& k : doc.keys) {
        text += '[' + k.path.toUtf8() + "]\n";
        for (const Entry& e : k.values) {
            if (!e.Readable()) {
                text += e.unread + '\n';
                continue;
            }
            // A kept text that ends in CR gets a CR LF line end, so that reading takes off only that one.
            const char* eol = e.stored.endsWith(QLatin1Char('\r')) ? "\r\n" : "\n";
            text += (QLatin1Char('"') + Escape(e.name) + QStringLiteral("\"=") +
                     (e.stored.isEmpty() ? ValueText(e.value) : e.stored))
                        .toUtf8() +
                    eol;
        }
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error) *error = path + QStringLiteral(": the folder cannot be made");
        return CannotWrite;
    }
    if (gSaveObserver) gSaveObserver(path);
    return common::WriteFileAtomically(path, text, error) ? Success : CannotWrite;
}

// The store files an open batch holds in memory.
struct BatchState final : common::WriteBatch::Held {
    struct File {
        QString path;
        Document doc;
        bool changed = false;
    };
    QList<File> files;

    File* Find(const QString& path) {
        for (File& f : files)
            if (f.path == path) return &f;
        return nullptr;
    }

    bool Save(QString* error) override {
        bool ok = true;
        for (const File& f : std::as_const(files)) {
            QString why;
            if (!f.changed || SaveFile(f.path, f.doc, &why) == Success) continue;
            if (error && ok) *error = why;
            ok = false;
        }
        return ok;
    }
};

// The open batch's store files, or nullptr outside a batch.
BatchState* Batch() {
    common::WriteBatch* open = common::WriteBatch::Open();
    return open ? &open->Holding<BatchState>() : nullptr;
}

// A file that exists without write permission cannot be replaced (as the checked writer refuses it).
bool MayReplace(const QString& path) {
    const QFileInfo fi(path);
    constexpr auto kWriteBits = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !fi.exists() || (fi.isFile() && fi.isWritable() && (fi.permissions() & kWriteBits));
}

// The store as the open batch holds it, or as the file holds it now.
int32_t Load(const QString& path, Document& doc) {
    BatchState* const batch = Batch();
    if (!batch) return LoadFile(path, doc);
    if (const BatchState::File* f = batch->Find(path)) {
        doc = f->doc;
        return Success;
    }
    if (const int32_t r = LoadFile(path, doc)) return r;
    batch->files.append({path, doc, false});
    return Success;
}

// Replaces the file, or the open batch's copy of it (saved when the batch ends).
int32_t Save(const QString& path, const Document& doc) {
    BatchState* const batch = Batch();
    if (!batch) return SaveFile(path, doc);
    if (!MayReplace(path)) return CannotWrite;
    BatchState::File* f = batch->Find(path);
    if (!f) {
        batch->files.append({path, doc, true});
        return Success;
    }
    f->doc = doc;
    f->changed = true;
    return Success;
}

bool SameValue(const Value& a, const Value& b) {
    return a.type == b.type && a.text == b.text && a.number == b.number && a.bytes == b.bytes;
}

Key* FindKey(Document& doc, const QString& path) {
    for (Key& k : doc.keys)
        if (k.path.compare(path, Qt::CaseInsensitive) == 0) return &k;
    return nullptr;
}

qsizetype EntryIndex(const Key& key, const QString& name) {
    for (qsizetype i = 0; i < key.values.size(); ++i)
        if (key.values[i].Readable() && key.values[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

Entry* FindEntry(Key& key, const QString& name) {
    const qsizetype i = EntryIndex(key, name);
    return i < 0 ? nullptr : &key.values[i];
}

QString FullPath(uint32_t root, const QString& key) {
    const QString k = Store::NormalKey(key);
    return k.isEmpty() ? Store::RootName(root) : Store::RootName(root) + QLatin1Char('\\') + k;
}

}  // namespace

QString Store::DefaultPath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/morvanel/registry.txt");
}

Store::Store(QString filePath) : path_(std::move(filePath)) {}

bool Store::IsRoot(uint32_t root) { return root >= ClassesRoot && root <= Users; }

QString Store::RootName(uint32_t root) {
    switch (root) {
        case ClassesRoot: return QStringLiteral("HKEY_CLASSES_ROOT");
        case CurrentUser: return QStringLiteral("HKEY_CURRENT_USER");
        case LocalMachine: return QStringLiteral("HKEY_LOCAL_MACHINE");
        case Users: return QStringLiteral("HKEY_USERS");
        default: return QString();
    }
}

QString Store::NormalKey(const QString& key) {
    QString k = key;
    k.replace(QLatin1Char('/'), QLatin1Char('\\'));
    k.remove(QLatin1Char('\r'));
    k.remove(QLatin1Char('\n'));
    k.remove(QLatin1Char(']'));
    QStringList levels = k.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return levels.join(QLatin1Char('\\'));
}

int32_t Store::CreateKey(uint32_t root, const QString& key) {
    if (!IsRoot(root)) return InvalidHandle;
    Document doc;
    if (const int32_t r = Load(path_, doc)) return r;
    const QString full = FullPath(root, key);
    if (FindKey(doc, full)) return Success;
    doc.keys.append(Key{full, {}});
    return Save(path_, doc);
}

int32_t Store::QueryValue(uint32_t root, const QString& key, const QString& name, Value* out) const {
    if (!IsRoot(root)) return InvalidHandle;
    Document doc;
    if (const int32_t r = Load(path_, doc)) return r;
    Key* k = FindKey(doc, FullPath(root, key));
    if (!k) return NotFound;
    Entry* e = FindEntry(*k, name);
    if (!e) return NotFound;
    if (out) *out = e->value;
    return Success;
}

int32_t Store::SetValue(uint32_t root, const QString& key, const QString& name, const Value& value) {
    if (!IsRoot(root)) return InvalidHandle;
    Document doc;
    if (const int32_t r = Load(path_, doc)) return r;
    const QString full = FullPath(root, key);
    Key* k = FindKey(doc, full);
    if (!k) {
        doc.keys.append(Key{full, {}});
        k = &doc.keys.last();
    }
    if (Entry* e = FindEntry(*k, name)) {
        if (SameValue(e->value, value)) return Success;  // the file already holds it
        e->value = value;
        e->stored.clear();
    } else {
        k->values.append(Entry{name, value, {}, {}});
    }
    return Save(path_, doc);
}

int32_t Store::DeleteValue(uint32_t root, const QString& key, const QString& name) {
    if (!IsRoot(root)) return InvalidHandle;
    Document doc;
    if (const int32_t r = Load(path_, doc)) return r;
    Key* k = FindKey(doc, FullPath(root, key));
    if (!k) return NotFound;
    const qsizetype i = EntryIndex(*k, name);
    if (i < 0) return NotFound;
    k->values.removeAt(i);
    return Save(path_, doc);
}

QList<int> Store::SkippedLines() const {
    Document doc;
    LoadFile(path_, doc);
    return doc.skipped;
}

QList<int> Store::SetUnreadLinesAside(QString* error, QList<int>* asideLines) {
    Document doc;
    const int32_t loaded = LoadFile(path_, doc);
    // Not one line reads as a key: the store goes aside whole, and the next write makes it afresh.
    const bool whole = loaded == BadStore && !doc.skipped.isEmpty();
    if ((loaded != Success && !whole) || doc.skipped.isEmpty()) return {};
    QByteArray moved;
    if (whole) {
        if (!ReadWhole(path_, moved, error)) return {};
        if (!moved.endsWith('\n')) moved += '\n';
    } else {
        for (const QByteArray& line : std::as_const(doc.leading)) moved += line + '\n';
        doc.leading.clear();
        for (Key& k : doc.keys) {
            for (const Entry& e : std::as_const(k.values))
                if (!e.Readable()) moved += e.unread + '\n';
            k.values.removeIf([](const Entry& e) { return !e.Readable(); });
        }
    }
    const QString aside = UnreadLinesPath();
    QByteArray before;
    const bool existed = QFileInfo::exists(aside);
    if (existed && !ReadWhole(aside, before, error)) return {};
    // The first line moved starts a line of its own.
    const QByteArray kept = before.isEmpty() || before.endsWith('\n') ? before : before + '\n';
    // The lines are kept beside the store before the store lets them go.
    if (!common::WriteFileAtomically(aside, kept + moved, error)) return {};
    QFile store(path_);
    const bool released = whole ? store.remove() : SaveFile(path_, doc, error) == Success;
    if (!released) {
        if (whole && error) *error = path_ + QStringLiteral(": ") + store.errorString();
        if (existed) common::WriteFileAtomically(aside, before);
        else QFile::remove(aside);
        return {};
    }
    if (asideLines) {
        // Where the operator finds them now: whole, the file's lines keep their order; otherwise the
        // lines moved follow one another.
        const int base = static_cast<int>(kept.count('\n'));
        asideLines->clear();
        for (qsizetype i = 0; i < doc.skipped.size(); ++i)
            asideLines->append(base + (whole ? doc.skipped[i] : static_cast<int>(i) + 1));
    }
    return doc.skipped;
}

void SetSaveObserver(std::function<void(const QString& path)> observer) { gSaveObserver = std::move(observer); }

}  // namespace registry
