#include "platform/profile/profile.h"

#include "common/atomicwrite.h"
#include "common/paths.h"
#include "common/vbtext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <optional>

namespace profile {
namespace {

const QByteArray kCrLf("\r\n");

enum class Kind { Other, Section, Key };

struct Line {
    QByteArray bytes;  // without its line end
    QByteArray eol;    // "\r\n", "\n", or empty on an unterminated last line
    Kind kind = Kind::Other;
    QString name;      // section name or key name
    QString value;     // raw text after "=" for a key
};

bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

QString TrimBlanks(const QString& s) {
    int b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.mid(b, e - b);
}

bool Same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool HasLineBreak(const QString& s) { return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')); }

Line Classify(QByteArray bytes, QByteArray eol) {
    Line l;
    l.bytes = std::move(bytes);
    l.eol = std::move(eol);
    const QString text = vb::FromCp1252(l.bytes);
    const QString t = TrimBlanks(text);
    if (t.startsWith(QLatin1Char('['))) {
        const int close = t.indexOf(QLatin1Char(']'));
        l.kind = Kind::Section;
        l.name = TrimBlanks(close < 0 ? t.mid(1) : t.mid(1, close - 1));
    } else if (!t.startsWith(QLatin1Char(';'))) {
        const int eq = text.indexOf(QLatin1Char('='));
        if (eq >= 0) {
            l.kind = Kind::Key;
            l.name = TrimBlanks(text.left(eq));
            l.value = text.mid(eq + 1);
        }
    }
    return l;
}

Line MakeLine(const QString& text) { return Classify(vb::ToCp1252(text), kCrLf); }

// One INI file as lines, edited in memory and written back whole.
class Document {
public:
    // Loads the file; a missing file gives an empty document. nullopt when the file exists but cannot be read.
    static std::optional<Document> Load(const QString& path) {
        Document d;
        QFile f(path);
        if (!f.exists()) return d;
        if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
        d.original_ = f.readAll();
        d.existed_ = true;
        const QByteArray& data = d.original_;
        qsizetype pos = 0;
        while (pos < data.size()) {
            const qsizetype nl = data.indexOf('\n', pos);
            if (nl < 0) {
                d.lines_.append(Classify(data.mid(pos), QByteArray()));
                break;
            }
            QByteArray bytes = data.mid(pos, nl - pos);
            QByteArray eol("\n");
            if (bytes.endsWith('\r')) {
                bytes.chop(1);
                eol = kCrLf;
            }
            d.lines_.append(Classify(std::move(bytes), std::move(eol)));
            pos = nl + 1;
        }
        return d;
    }

    // Index of the first header of the section, or -1.
    int FindSection(const QString& section) const {
        for (int i = 0; i < lines_.size(); ++i)
            if (lines_[i].kind == Kind::Section && Same(lines_[i].name, section)) return i;
        return -1;
    }
    // One past the last line of the section whose header is at `header`.
    int SectionEnd(int header) const {
        int i = header + 1;
        while (i < lines_.size() && lines_[i].kind != Kind::Section) ++i;
        return i;
    }
    int FindKey(int header, const QString& key) const {
        const int end = SectionEnd(header);
        for (int i = header + 1; i < end; ++i)
            if (lines_[i].kind == Kind::Key && Same(lines_[i].name, key)) return i;
        return -1;
    }

    std::optional<QString> Value(const QString& section, const QString& key) const {
        const int s = FindSection(section);
        if (s < 0) return std::nullopt;
        const int k = FindKey(s, key);
        if (k < 0) return std::nullopt;
        return lines_[k].value;
    }

    const QList<Line>& Lines() const { return lines_; }

    QStringList SectionNames() const {
        QStringList out;
        for (const Line& l : lines_)
            if (l.kind == Kind::Section) out << l.name;
        return out;
    }

    QStringList Keys(const QString& section) const {
        QStringList out;
        const int s = FindSection(section);
        if (s < 0) return out;
        const int end = SectionEnd(s);
        for (int i = s + 1; i < end; ++i)
            if (lines_[i].kind == Kind::Key) out << lines_[i].name;
        return out;
    }

    void Set(const QString& section, const QString& key, const QString& value) {
        const QString text = key + QLatin1Char('=') + value;
        const int s = FindSection(section);
        if (s < 0) {
            Terminate(lines_.size());
            lines_.append(MakeLine(QLatin1Char('[') + section + QLatin1Char(']')));
            lines_.append(MakeLine(text));
            return;
        }
        const int k = FindKey(s, key);
        if (k >= 0) {
            // Same key text as before, new value; the line keeps its own line end.
            const QString old = vb::FromCp1252(lines_[k].bytes);
            const QString replaced = old.left(old.indexOf(QLatin1Char('=')) + 1) + value;
            Line l = Classify(vb::ToCp1252(replaced), lines_[k].eol.isEmpty() ? QByteArray() : lines_[k].eol);
            lines_[k] = std::move(l);
            return;
        }
        // After the last non-blank line of the section, so blank lines before the next section stay there.
        int at = s + 1;
        const int end = SectionEnd(s);
        for (int i = s + 1; i < end; ++i)
            if (!TrimBlanks(vb::FromCp1252(lines_[i].bytes)).isEmpty()) at = i + 1;
        Terminate(at);
        lines_.insert(at, MakeLine(text));
    }

    void RemoveKey(const QString& section, const QString& key) {
        const int s = FindSection(section);
        if (s < 0) return;
        for (int k = FindKey(s, key); k >= 0; k = FindKey(s, key)) lines_.removeAt(k);
    }

    void RemoveSection(const QString& section) {
        for (int s = FindSection(section); s >= 0; s = FindSection(section))
            lines_.remove(s, SectionEnd(s) - s);
    }

    // Writes the document back, atomically; an unchanged document leaves the file alone.
    bool Save(const QString& path, QString* error = nullptr) const {
        QByteArray data;
        data.reserve(original_.size() + 64);
        for (const Line& l : lines_) data += l.bytes + l.eol;
        if (existed_ && data == original_) return true;
        if (!existed_ && data.isEmpty()) return true;
        if (saveObserver) saveObserver(path);
        return common::WriteFileAtomically(path, data, error);
    }

    static inline std::function<void(const QString&)> saveObserver;

private:
    // Gives the line before `at` a line end, so that a line inserted at `at` starts on a line of its own.
    void Terminate(int at) {
        if (at > 0 && lines_[at - 1].eol.isEmpty()) lines_[at - 1].eol = kCrLf;
    }

    QList<Line> lines_;
    QByteArray original_;
    bool existed_ = false;
};

// The name as the snapshot's index holds it: each character case-folded, as Same compares them.
QString Fold(const QString& name) {
    QString out = name;
    bool pairs = false;
    for (QChar& c : out) {
        if (c.isSurrogate()) pairs = true;
        else c = c.toCaseFolded();
    }
    if (!pairs) return out;
    QList<uint> ucs4 = name.toUcs4();
    for (uint& u : ucs4) u = QChar::toCaseFolded(u);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs4.constData()), ucs4.size());
}

// Places at most size - 1 characters of text in returned; their count.
int Returned(const QString& text, QString& returned, int size) {
    returned = size > 0 ? text.left(size - 1) : QString();
    return static_cast<int>(returned.size());
}

// A file without any write permission is read-only for every user, as the read-only attribute is.
bool MayWrite(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo fi(path);
    constexpr auto kWriteBits = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !fi.exists() || (fi.isFile() && fi.isWritable() && (fi.permissions() & kWriteBits));
}

// The files an open batch of this thread holds in memory, in the order first used.
struct BatchState {
    struct File {
        QString path;
        Document doc;
        bool writable = false;
        bool changed = false;
    };
    int depth = 0;
    QList<File> files;

    // The batch's copy of the file, read on first use; nullptr when it exists but cannot be read.
    File* Get(const QString& path) {
        for (File& f : files)
            if (f.path == path) return &f;
        auto doc = Document::Load(path);
        if (!doc) return nullptr;
        files.append({path, std::move(*doc), MayWrite(path), false});
        return &files.last();
    }
};
thread_local BatchState tBatch;

// The document to read: the open batch's copy, or the file as it is now.
std::optional<Document> LoadForRead(const QString& path) {
    if (tBatch.depth > 0) {
        if (const BatchState::File* f = tBatch.Get(path)) return f->doc;
        return std::nullopt;
    }
    return Document::Load(path);
}

// Applies edit to the file: at once (one read, at most one replacement of the file), or to the open
// batch's copy, saved when the batch ends.
template <typename Edit>
bool Change(const QString& file, Edit edit) {
    const QString path = ProfilePath(file);
    if (!MayWrite(path)) return false;
    if (tBatch.depth > 0) {
        BatchState::File* f = tBatch.Get(path);
        if (!f || !f->writable) return false;
        edit(f->doc);
        f->changed = true;
        return true;
    }
    auto doc = Document::Load(path);
    if (!doc) return false;
    edit(*doc);
    return doc->Save(path);
}

}  // namespace

QString ProfilePath(const QString& file) {
    if (file.isEmpty()) return QString();
    const QString p = common::ResolvePath(file);
    return QDir::isAbsolutePath(p) ? p : QString();
}

int GetPrivateProfileString(const QString& section, const QString& key, const QString& def, QString& returned,
                            int size, const QString& file) {
    QString text = def;
    const QString path = ProfilePath(file);
    if (!path.isEmpty()) {
        if (const auto doc = LoadForRead(path)) {
            if (const auto v = doc->Value(section, key)) text = *v;
        }
    }
    return Returned(text, returned, size);
}

ProfileSnapshot::ProfileSnapshot(const QString& file) {
    const QString path = ProfilePath(file);
    if (path.isEmpty()) return;
    const auto doc = LoadForRead(path);
    if (!doc) return;
    // Only the first section of a name is looked at, and in it only the first key of a name.
    QString section;
    QHash<QString, QString> keys;
    bool taken = false;  // the keys belong to the first section of its name
    const auto close = [&] {
        if (taken) sections_.insert(section, std::move(keys));
        keys.clear();
    };
    for (const Line& l : doc->Lines()) {
        if (l.kind == Kind::Section) {
            close();
            section = Fold(l.name);
            taken = !sections_.contains(section);
            if (taken) sections_.insert(section, {});  // a later header of the name is not taken
        } else if (l.kind == Kind::Key && taken) {
            const QString key = Fold(l.name);
            if (!keys.contains(key)) keys.insert(key, l.value);
        }
    }
    close();
}

std::optional<QString> ProfileSnapshot::Value(const QString& section, const QString& key) const {
    const auto s = sections_.constFind(Fold(section));
    if (s == sections_.constEnd()) return std::nullopt;
    const auto k = s->constFind(Fold(key));
    if (k == s->constEnd()) return std::nullopt;
    return *k;
}

int ProfileSnapshot::GetString(const QString& section, const QString& key, const QString& def, QString& returned,
                               int size) const {
    return Returned(Value(section, key).value_or(def), returned, size);
}

bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value, const QString& file) {
    return WritePrivateProfileStrings({{section, key, value}}, file);
}

bool WritePrivateProfileStrings(const QList<ProfileWrite>& writes, const QString& file) {
    for (const ProfileWrite& w : writes)
        if (HasLineBreak(w.section) || HasLineBreak(w.key) || HasLineBreak(w.value)) return false;
    return Change(file, [&](Document& doc) {
        for (const ProfileWrite& w : writes) doc.Set(w.section, w.key, w.value);
    });
}

bool DeleteProfileKey(const QString& section, const QString& key, const QString& file) {
    return Change(file, [&](Document& doc) { doc.RemoveKey(section, key); });
}

bool DeleteProfileSection(const QString& section, const QString& file) {
    return Change(file, [&](Document& doc) { doc.RemoveSection(section); });
}

bool WritePrivateProfileString(const QString& section, const QString& key, std::nullptr_t, const QString& file) {
    return DeleteProfileKey(section, key, file);
}

bool WritePrivateProfileString(const QString& section, std::nullptr_t, std::nullptr_t, const QString& file) {
    return DeleteProfileSection(section, file);
}

QStringList ProfileSectionNames(const QString& file) {
    const QString path = ProfilePath(file);
    if (path.isEmpty()) return {};
    const auto doc = LoadForRead(path);
    return doc ? doc->SectionNames() : QStringList();
}

QStringList ProfileKeys(const QString& section, const QString& file) {
    const QString path = ProfilePath(file);
    if (path.isEmpty()) return {};
    const auto doc = LoadForRead(path);
    return doc ? doc->Keys(section) : QStringList();
}

WriteBatch::WriteBatch() { ++tBatch.depth; }

WriteBatch::~WriteBatch() {
    if (open_) Commit();
}

bool WriteBatch::Commit(QString* error) {
    if (!open_) return true;
    open_ = false;
    if (--tBatch.depth > 0) return true;
    const QList<BatchState::File> files = std::move(tBatch.files);
    tBatch.files.clear();
    bool ok = true;
    for (const BatchState::File& f : files) {
        QString why;
        if (!f.changed || f.doc.Save(f.path, &why)) continue;
        if (error && ok) *error = why;
        ok = false;
    }
    return ok;
}

void SetSaveObserver(std::function<void(const QString& path)> observer) {
    Document::saveObserver = std::move(observer);
}

}  // namespace profile
