#include "platform/profile/profile.h"

#include "common/atomicwrite.h"
#include "common/paths.h"
#include "common/vbtext.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QList>

#include <cerrno>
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
    QString folded;    // the name case-folded, as names are matched
    QString value;     // raw text after "=" for a key
    bool blank = false;  // nothing but blanks
};

bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

QString TrimBlanks(const QString& s) {
    int b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.mid(b, e - b);
}

bool HasLineBreak(const QString& s) { return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')); }

// A name as names are matched: each character case-folded (QString::compare's case-insensitive rule).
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

Line Classify(QByteArray bytes, QByteArray eol) {
    Line l;
    l.bytes = std::move(bytes);
    l.eol = std::move(eol);
    const QString text = vb::FromCp1252(l.bytes);
    const QString t = TrimBlanks(text);
    l.blank = t.isEmpty();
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
    if (l.kind != Kind::Other) l.folded = Fold(l.name);
    return l;
}

Line MakeLine(const QString& text) { return Classify(vb::ToCp1252(text), kCrLf); }

// A section header and the lines up to the next one; the lines before the first header form a
// section without a header. Its keys are looked up through an index made at the first lookup.
struct Section {
    std::optional<Line> header;
    QList<Line> lines;

    // The line of the first key of a (folded) name, or -1.
    int FindKey(const QString& folded) const {
        if (!indexed_) {
            keys_.clear();
            for (int i = 0; i < lines.size(); ++i)
                if (lines[i].kind == Kind::Key && !keys_.contains(lines[i].folded)) keys_.insert(lines[i].folded, i);
            indexed_ = true;
        }
        return keys_.value(folded, -1);
    }
    // Adds a line after the last one that is not blank (blank lines before the next section stay there).
    void AddKeyLine(Line line) {
        qsizetype at = lines.size();
        while (at > 0 && lines[at - 1].blank) --at;
        Line* before = at > 0 ? &lines[at - 1] : &*header;
        if (before->eol.isEmpty()) before->eol = kCrLf;
        // Every key line lies before `at`: the index only gains the new key.
        if (indexed_ && !keys_.contains(line.folded)) keys_.insert(line.folded, static_cast<int>(at));
        lines.insert(at, std::move(line));
    }
    void Removed() { indexed_ = false; }

    mutable QHash<QString, int> keys_;  // the index: first line of each folded key name
    mutable bool indexed_ = false;
};

// One INI file as sections of lines, edited in memory and written back whole.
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
        // The same bytes give the same document: a file read again unchanged is not parsed again.
        thread_local QString lastPath;
        thread_local std::optional<Document> last;
        if (last && lastPath == path && last->original_ == d.original_) return last;
        const QByteArray& data = d.original_;
        qsizetype pos = 0;
        while (pos < data.size()) {
            const qsizetype nl = data.indexOf('\n', pos);
            if (nl < 0) {
                d.Append(Classify(data.mid(pos), QByteArray()));
                break;
            }
            QByteArray bytes = data.mid(pos, nl - pos);
            QByteArray eol("\n");
            if (bytes.endsWith('\r')) {
                bytes.chop(1);
                eol = kCrLf;
            }
            d.Append(Classify(std::move(bytes), std::move(eol)));
            pos = nl + 1;
        }
        lastPath = path;
        last = d;
        return d;
    }

    const QList<Section>& Sections() const { return sections_; }

    std::optional<QString> Value(const QString& section, const QString& key) const {
        const int s = FindSection(Fold(section));
        if (s < 0) return std::nullopt;
        const int k = sections_[s].FindKey(Fold(key));
        if (k < 0) return std::nullopt;
        return sections_[s].lines[k].value;
    }

    QStringList SectionNames() const {
        QStringList out;
        for (const Section& s : sections_)
            if (s.header) out << s.header->name;
        return out;
    }

    QStringList Keys(const QString& section) const {
        QStringList out;
        const int s = FindSection(Fold(section));
        if (s < 0) return out;
        for (const Line& l : sections_[s].lines)
            if (l.kind == Kind::Key) out << l.name;
        return out;
    }

    void Set(const QString& section, const QString& key, const QString& value) {
        const QString text = key + QLatin1Char('=') + value;
        const int s = FindSection(Fold(section));
        if (s < 0) {
            // A new section at the end, on a line of its own.
            for (auto it = sections_.rbegin(); it != sections_.rend(); ++it) {
                Line* last = !it->lines.isEmpty() ? &it->lines.last() : it->header ? &*it->header : nullptr;
                if (!last) continue;
                if (last->eol.isEmpty()) last->eol = kCrLf;
                break;
            }
            Append(MakeLine(QLatin1Char('[') + section + QLatin1Char(']')));
            Append(MakeLine(text));
            return;
        }
        Section& sec = sections_[s];
        const int k = sec.FindKey(Fold(key));
        if (k >= 0) {
            // Same key text as before, new value; the line keeps its own line end.
            Line& line = sec.lines[k];
            const QString old = vb::FromCp1252(line.bytes);
            const QString replaced = old.left(old.indexOf(QLatin1Char('=')) + 1) + value;
            line = Classify(vb::ToCp1252(replaced), line.eol);
            return;
        }
        sec.AddKeyLine(MakeLine(text));
    }

    void RemoveKey(const QString& section, const QString& key) {
        const int s = FindSection(Fold(section));
        if (s < 0) return;
        const QString folded = Fold(key);
        Section& sec = sections_[s];
        sec.lines.removeIf([&](const Line& l) { return l.kind == Kind::Key && l.folded == folded; });
        sec.Removed();
    }

    void RemoveSection(const QString& section) {
        const QString folded = Fold(section);
        sections_.removeIf([&](const Section& s) { return s.header && s.header->folded == folded; });
        sectionIndex_.clear();
        for (int i = 0; i < sections_.size(); ++i)
            if (sections_[i].header && !sectionIndex_.contains(sections_[i].header->folded))
                sectionIndex_.insert(sections_[i].header->folded, i);
    }

    // Writes the document back, atomically; an unchanged document leaves the file alone.
    bool Save(const QString& path, QString* error = nullptr) const {
        QByteArray data;
        data.reserve(original_.size() + 64);
        for (const Section& s : sections_) {
            if (s.header) data += s.header->bytes + s.header->eol;
            for (const Line& l : s.lines) data += l.bytes + l.eol;
        }
        if (existed_ && data == original_) return true;
        if (!existed_ && data.isEmpty()) return true;
        if (saveObserver) saveObserver(path);
        return common::WriteFileAtomically(path, data, error);
    }

    static inline std::function<void(const QString&)> saveObserver;

private:
    // The first section of a (folded) name, or -1.
    int FindSection(const QString& folded) const { return sectionIndex_.value(folded, -1); }

    // Adds a line at the end: a header starts a new section.
    void Append(Line line) {
        if (line.kind == Kind::Section) {
            if (!sectionIndex_.contains(line.folded)) sectionIndex_.insert(line.folded, static_cast<int>(sections_.size()));
            sections_.append(Section{std::move(line), {}, {}, false});
            return;
        }
        if (sections_.isEmpty()) sections_.append(Section{});
        sections_.last().lines.append(std::move(line));
    }

    QList<Section> sections_;
    QHash<QString, int> sectionIndex_;
    QByteArray original_;
    bool existed_ = false;
};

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
    QHash<QString, QString> paths;  // the files named in the batch, resolved once each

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

// The file a path names. Inside a batch each name is resolved once: the batch's files change only
// through it.
QString BatchPath(const QString& file) {
    if (tBatch.depth == 0) return ProfilePath(file);
    const auto known = tBatch.paths.constFind(file);
    if (known != tBatch.paths.constEnd()) return *known;
    return *tBatch.paths.insert(file, ProfilePath(file));
}

// Calls read with the document to read (the open batch's copy, or the file as it is now); false
// when the path is empty or the file cannot be read.
template <typename Read>
bool ReadDocument(const QString& file, Read read) {
    const QString path = BatchPath(file);
    if (path.isEmpty()) return false;
    if (tBatch.depth > 0) {
        const BatchState::File* f = tBatch.Get(path);
        if (f) read(f->doc);
        return f != nullptr;
    }
    const auto doc = Document::Load(path);
    if (doc) read(*doc);
    return doc.has_value();
}

QString CannotWrite(const QString& path) {
    return QStringLiteral("%1: %2").arg(path.isEmpty() ? QStringLiteral("(no file name)") : path, qt_error_string(EACCES));
}

// Applies edit to the file: at once (one read, at most one replacement of the file), or to the open
// batch's copy, saved when the batch ends. A failure names the file and the reason in *error.
template <typename Edit>
bool Change(const QString& file, Edit edit, QString* error = nullptr) {
    const QString path = BatchPath(file);
    const auto refuse = [&] {
        if (error) *error = CannotWrite(path.isEmpty() ? file : path);
        return false;
    };
    if (tBatch.depth > 0) {
        BatchState::File* f = path.isEmpty() ? nullptr : tBatch.Get(path);
        if (!f || !f->writable) return refuse();
        edit(f->doc);
        f->changed = true;
        return true;
    }
    if (!MayWrite(path)) return refuse();
    auto doc = Document::Load(path);
    if (!doc) return refuse();
    edit(*doc);
    return doc->Save(path, error);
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
    ReadDocument(file, [&](const Document& doc) {
        if (const auto v = doc.Value(section, key)) text = *v;
    });
    return Returned(text, returned, size);
}

ProfileSnapshot::ProfileSnapshot(const QString& file) {
    ReadDocument(file, [this](const Document& doc) { Index(doc.Sections()); });
}

template <typename Sections>
void ProfileSnapshot::Index(const Sections& sections) {
    // Only the first section of a name is looked at, and in it only the first key of a name.
    for (const Section& s : sections) {
        if (!s.header || sections_.contains(s.header->folded)) continue;
        QHash<QString, QString>& keys = sections_[s.header->folded];
        for (const Line& l : s.lines)
            if (l.kind == Kind::Key && !keys.contains(l.folded)) keys.insert(l.folded, l.value);
    }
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

bool WritePrivateProfileStrings(const QList<ProfileWrite>& writes, const QString& file, QString* error) {
    for (const ProfileWrite& w : writes) {
        if (HasLineBreak(w.section) || HasLineBreak(w.key) || HasLineBreak(w.value)) {
            if (error) *error = QStringLiteral("%1: a line break in a section, key or value").arg(file);
            return false;
        }
    }
    return Change(
        file,
        [&](Document& doc) {
            for (const ProfileWrite& w : writes) doc.Set(w.section, w.key, w.value);
        },
        error);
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
    QStringList out;
    ReadDocument(file, [&](const Document& doc) { out = doc.SectionNames(); });
    return out;
}

QStringList ProfileKeys(const QString& section, const QString& file) {
    QStringList out;
    ReadDocument(file, [&](const Document& doc) { out = doc.Keys(section); });
    return out;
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
    tBatch.paths.clear();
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
