/*
 * Holds an INI-style text as lines pointing into byte buffers, so untouched lines go back out byte
 * for byte. The constructor splits the text, Classify marks names and values, and a hash table
 * maps folded names to line positions, which Value, Holds and SetKeys look up. New text is
 * appended to edits_ while untouched lines stay in original_; Bytes() joins the two, and Rebase()
 * can then adopt that output as the new original. Inserting or removing lines moves positions, so
 * the table has to be shifted or rebuilt along with them.
 */
#include "platform/profile/profiledocument.h"

#include "platform/profile/profile.h"
#include "platform/profile/threadcache.h"

#include "common/vbtext.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <vector>

namespace profile {
namespace {

// Windows-1252 as the file's bytes are read: each byte's UTF-16 unit and that unit case-folded.
struct Cp1252 {
    // Plain arrays: every read of a name goes through them, also in unoptimised builds.
    char16_t decode[256]{};
    // Units rather than bytes, because folding can leave the code page: 0xB5 (micro sign) folds to
    // U+03BC, which has no Windows-1252 byte.
    char16_t fold[256]{};

    Cp1252() {
        QByteArray all(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b) all[b] = static_cast<char>(b);
        const QString text = vb::FromCp1252(all);
        for (int b = 0; b < 256; ++b) {
            decode[b] = text[b].unicode();
            fold[b] = text[b].toCaseFolded().unicode();
        }
    }
    // The byte of a unit, as vb::ToCp1252 gives it ("?" for a unit the code page does not have).
    char Encode(char16_t u) const {
        // Most units are their own byte, such as U+00E9 as 0xE9. The loop below covers 0x80 to
        // 0x9F, where the code page differs from Unicode: U+20AC is found at 0x80.
        if (u < 0x80 || (u < 0x100 && decode[u] == u)) return static_cast<char>(u);
        for (int b = 0x80; b < 0xA0; ++b)
            if (decode[b] == u) return static_cast<char>(b);
        return '?';
    }
};

const Cp1252& Tables() {
    // Built on the first call; C++ makes that initialisation happen once even when several threads
    // arrive together.
    static const Cp1252 tables;
    return tables;
}

// CR is not blank here, so a stray one counts as text of its line.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// Classify hashes a line's name and Name::Fold a requested one with this same start and step over
// folded units. The two must stay in agreement, or lookups miss names that are there.
constexpr uint32_t kHashStart = 2166136261u;
uint32_t HashStep(uint32_t h, char16_t unit) { return (h ^ unit) * 16777619u; }

// The slot where a name's entry starts looking: headers and each section's keys apart.
uint32_t SlotOf(bool header, int section, uint32_t hash) {
    // The section number is ignored for headers, so FindSection can pass 0. For keys it is mixed
    // in, which spreads a key name repeated in many sections over different slots.
    uint32_t h = hash ^ (header ? 0x7F4A7C15u : static_cast<uint32_t>(section) * 0x85EBCA77u + 0x165667B1u);
    // Callers mask off all but the low bits, so the high bits are stirred down into them first.
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

}  // namespace

// A name asked for, matched case-folded as QString folds it. A name holding a surrogate never matches:
// no Windows-1252 text folds to one. The same few names are asked for again and again (every key of
// a file, on every read and write), so each is folded once per thread and then only looked up.
class ProfileDocument::Name {
public:
    Name() = default;
    explicit Name(const QString& text) {
        // Two slots per hash of the text, the newer name first: a name met again is found at one of
        // them unless two newer names of its hash took both.
        struct Known {
            QString text;
            Name name;
        };
        struct Names {
            // 2048 entries make 1024 pairs.
            std::vector<Known> known = std::vector<Known>(2048);
        };
        Names* const names = ThreadCache<Names>();
        // Without a cache for this thread the name is simply folded each time; the result is the
        // same.
        if (!names) {
            Fold(text);
            known_ = true;
            return;
        }
        std::vector<Known>& known = names->known;
        // Picks the even index of a pair: a hash of 1025 gives 1025 & 1023 = 1, so at is 2 and the
        // pair is entries 2 and 3. The mask needs half the entry count to be a power of two.
        const size_t at = (qHash(text) & (known.size() / 2 - 1)) * 2;
        for (size_t i = at; i < at + 2; ++i) {
            // A free entry has an empty text, which would equal an empty name asked for; Known()
            // tells the two apart.
            if (known[i].name.Known() && known[i].text == text) {
                *this = known[i].name;
                return;
            }
        }
        Fold(text);
        // Set before the copy into the cache below, since an entry without it would count as free.
        known_ = true;
        // The newer entry moves to second place and the one that was there is dropped.
        known[at + 1] = std::move(known[at]);
        known[at] = {text, *this};
    }
    bool Matchable() const { return matchable_; }
    bool Known() const { return known_; }
    uint32_t Hash() const { return hash_; }
    qsizetype Size() const { return folded_.size(); }
    const char16_t* Folded() const { return reinterpret_cast<const char16_t*>(folded_.constData()); }
    // The text's own bytes when each of its units has one (empty otherwise): a name written as it is
    // asked for matches by these alone.
    const QByteArray& Bytes() const { return bytes_; }

private:
    void Fold(const QString& text) {
        folded_.resize(text.size());
        bytes_.resize(text.size());
        const Cp1252& cp = Tables();
        const QChar* in = text.constData();
        QChar* out = folded_.data();
        char* bytes = bytes_.data();
        bool encodable = true;
        for (qsizetype i = 0, n = text.size(); i < n; ++i) {
            const QChar c = in[i];
            if (c.isSurrogate()) {
                // The hash, folded text and bytes stay half filled from here on, so users of a
                // Name must test Matchable() before reading them.
                matchable_ = false;
                return;
            }
            // ASCII from the table (the same units there), the rest as QChar folds it.
            const char16_t u = c.unicode() < 0x80 ? cp.fold[c.unicode()] : c.toCaseFolded().unicode();
            out[i] = QChar(u);
            hash_ = HashStep(hash_, u);
            bytes[i] = cp.Encode(c.unicode());
            // Encode gives "?" for a unit without a byte, and decoding that byte does not give the
            // unit back, which exposes the loss. A real "?" survives the round trip.
            encodable = encodable && cp.decode[static_cast<unsigned char>(bytes[i])] == c.unicode();
        }
        // Such a name can still match through its folded units: the Kelvin sign U+212A has no byte
        // but folds to "k".
        if (!encodable) bytes_.clear();
    }

    QString folded_;
    QByteArray bytes_;
    // An empty name keeps this start value, the same hash Classify gives a line whose name is
    // empty.
    uint32_t hash_ = kHashStart;
    bool matchable_ = true;
    bool known_ = false;  // folded from a text (not a free slot)
};

ProfileDocument::ProfileDocument(QByteArray bytes) : original_(std::move(bytes)), existed_(true) {
    const char* data = original_.constData();
    const qsizetype size = original_.size();
    // One more than the line feeds, for a last line without one: "a\r\nb" has one line feed and
    // two lines.
    lines_.reserve(static_cast<size_t>(std::count(data, data + size, '\n')) + 1);
    // The mark stays outside the lines, so it cannot hide a "[" at the start of the first one;
    // Bytes() puts it back. The -1 leaves out the literal's closing zero, giving 3.
    if (original_.startsWith(kUtf8Bom)) bom_ = sizeof(kUtf8Bom) - 1;
    qsizetype pos = bom_;
    // Lines before the first header keep section -1 and are left out of the index.
    int section = -1;
    while (pos < size) {
        Line l;
        l.begin = pos;
        const void* nl = std::memchr(data + pos, '\n', static_cast<size_t>(size - pos));
        if (!nl) {
            l.size = size - pos;
            pos = size;
        } else {
            const qsizetype at = static_cast<const char*>(nl) - data;
            l.size = at - pos;
            l.eol = Eol::Lf;
            // For "a=1\r\n" at is 4, so the size drops from 4 to 3 and the CR moves into the line
            // end. A CR not followed by a line feed stays in the line's text.
            if (l.size > 0 && data[at - 1] == '\r') {
                --l.size;
                l.eol = Eol::CrLf;
            }
            pos = at + 1;
        }
        Classify(l);
        // Counted up before it is stored, so a header carries the same number as the keys below
        // it.
        if (l.kind == Kind::Section) ++section;
        l.section = section;
        lines_.push_back(l);
    }
    sections_ = section + 1;
    BuildIndex();
}

// Reads the text through Data(l), so the line's place in its buffer must be set first. The offsets
// it stores count from the line's start, which lets SetValue and Rebase move a line without
// classifying it again.
void ProfileDocument::Classify(Line& l) const {
    const char* p = Data(l);
    qsizetype b = 0, e = l.size;
    while (b < e && IsBlank(p[b])) ++b;
    while (e > b && IsBlank(p[e - 1])) --e;
    l.blank = b == e;
    l.kind = Kind::Other;
    qsizetype nb = 0, ne = 0;
    if (b < e && p[b] == '[') {
        l.kind = Kind::Section;
        const void* close = std::memchr(p + b, ']', static_cast<size_t>(e - b));
        nb = b + 1;
        // The name ends at the first "]" and anything after it is ignored; without one it runs to
        // the last character that is not blank. In " [ab] x" the name starts at 2 and ends at 4.
        ne = close ? static_cast<const char*>(close) - p : e;
    } else if (b == e || p[b] != ';') {
        // The first "=" splits the line, so later ones belong to the value. In " a = 1 " it is at
        // 3: the name is trimmed to "a", but the value is " 1 " with its blanks. A line without
        // "=" stays Other.
        const void* eq = std::memchr(p, '=', static_cast<size_t>(l.size));
        if (!eq) return;
        l.kind = Kind::Key;
        ne = static_cast<const char*>(eq) - p;
        l.valueBegin = ne + 1;
    } else {
        return;
    }
    while (nb < ne && IsBlank(p[nb])) ++nb;
    while (ne > nb && IsBlank(p[ne - 1])) --ne;
    l.nameBegin = nb;
    l.nameSize = ne - nb;
    const char16_t* fold = Tables().fold;
    uint32_t h = kHashStart;
    for (qsizetype i = nb; i < ne; ++i) h = HashStep(h, fold[static_cast<unsigned char>(p[i])]);
    l.hash = h;
}

QString ProfileDocument::Decode(const Line& l, qsizetype from, qsizetype size) const {
    QString out(size, Qt::Uninitialized);
    const char16_t* decode = Tables().decode;
    const char* p = Data(l) + from;
    QChar* o = out.data();
    for (qsizetype i = 0; i < size; ++i) o[i] = QChar(decode[static_cast<unsigned char>(p[i])]);
    return out;
}

// Hash and size weed out nearly all lines cheaply, but equal hashes prove nothing, so the text is
// compared too. Sizes are comparable because a byte folds to exactly one unit.
bool ProfileDocument::Matches(const Line& l, const Name& name) const {
    if (!name.Matchable() || l.hash != name.Hash() || l.nameSize != name.Size()) return false;
    const char* p = Data(l) + l.nameBegin;
    if (name.Bytes().size() == l.nameSize && std::memcmp(p, name.Bytes().constData(), static_cast<size_t>(l.nameSize)) == 0)
        return true;
    const char16_t* fold = Tables().fold;
    const char16_t* folded = name.Folded();
    for (qsizetype i = 0; i < l.nameSize; ++i)
        if (fold[static_cast<unsigned char>(p[i])] != folded[i]) return false;
    return true;
}

bool ProfileDocument::SameName(const Line& a, const Line& b) const {
    if (a.hash != b.hash || a.nameSize != b.nameSize) return false;
    const char16_t* fold = Tables().fold;
    const char* pa = Data(a) + a.nameBegin;
    const char* pb = Data(b) + b.nameBegin;
    for (qsizetype i = 0; i < a.nameSize; ++i)
        if (fold[static_cast<unsigned char>(pa[i])] != fold[static_cast<unsigned char>(pb[i])]) return false;
    return true;
}

// Without edits the original is handed back as it came. Otherwise the lines are joined in order,
// each from its own buffer and with its own line end.
QByteArray ProfileDocument::Bytes() const {
    if (!edited_) return original_;
    qsizetype total = bom_;
    // Takes the numeric value of Eol as the length of the line end, as Rebase does too, so None,
    // Lf and CrLf have to be 0, 1 and 2.
    for (const Line& l : lines_) total += l.size + static_cast<qsizetype>(l.eol);
    QByteArray out;
    out.reserve(total);
    out.append(original_.constData(), bom_);
    for (const Line& l : lines_) {
        out.append(Data(l), l.size);
        if (l.eol == Eol::CrLf) out.append("\r\n", 2);
        else if (l.eol == Eol::Lf) out.append('\n');
    }
    return out;
}

// Gives the header's line position, or -1. Inserting or removing lines above that header makes the
// position stale.
qsizetype ProfileDocument::SectionAt(const QString& section) const { return FindSection(Name(section)); }

// No value for a missing section or key, but an empty string for a key with nothing after its "=".
std::optional<QString> ProfileDocument::Value(qsizetype h, const QString& key) const {
    if (h < 0) return std::nullopt;
    const qsizetype k = FindKey(lines_[h].section, Name(key));
    if (k < 0) return std::nullopt;
    const Line& l = lines_[k];
    return Decode(l, l.valueBegin, l.size - l.valueBegin);
}

// Repeated headers are listed each time they occur, unlike in NamesRead.
QStringList ProfileDocument::SectionNames() const {
    QStringList out;
    out.reserve(sections_);
    for (const Line& l : lines_)
        if (l.kind == Kind::Section) out << Decode(l, l.nameBegin, l.nameSize);
    return out;
}

QStringList ProfileDocument::Keys(const QString& section) const {
    QStringList out;
    const qsizetype h = FindSection(Name(section));
    if (h < 0) return out;
    const qsizetype end = SectionEnd(h);
    for (qsizetype i = h + 1; i < end; ++i)
        if (lines_[i].kind == Kind::Key) out << Decode(lines_[i], lines_[i].nameBegin, lines_[i].nameSize);
    return out;
}

// Lists what a lookup by name can reach: a repeated section is skipped with all its keys, and so
// is a repeated key within a section.
QList<std::pair<QString, QStringList>> ProfileDocument::NamesRead(bool wholeLinesOnly) const {
    QList<std::pair<QString, QStringList>> out;
    qsizetype end = static_cast<qsizetype>(lines_.size());
    // A last line that ends in CR alone ends whole.
    if (wholeLinesOnly && end > 0) {
        const Line& last = lines_[end - 1];
        if (last.eol == Eol::None && (last.size == 0 || Data(last)[last.size - 1] != '\r')) --end;
    }
    std::pair<QString, QStringList>* current = nullptr;
    for (qsizetype i = 0; i < end; ++i) {
        const Line& l = lines_[i];
        if (l.kind == Kind::Section) {
            current = nullptr;
            if (!FirstOfName(i)) continue;
            out.append({Decode(l, l.nameBegin, l.nameSize), QStringList()});
            // An append may move the list's elements, so the pointer is taken afresh after each
            // one and dropped at the next header.
            current = &out.last();
        } else if (l.kind == Kind::Key && current && FirstOfName(i)) {
            current->second << Decode(l, l.nameBegin, l.nameSize);
        }
    }
    return out;
}

// The index keeps the first line of each name, so a later duplicate finds another position than
// its own and gets false.
bool ProfileDocument::FirstOfName(qsizetype pos) const {
    const Line& l = lines_[pos];
    if (slots_.empty()) return false;
    const uint32_t mask = static_cast<uint32_t>(slots_.size()) - 1;
    for (uint32_t i = Slot(l) & mask; slots_[i] >= 0; i = (i + 1) & mask) {
        const Line& o = lines_[slots_[i]];
        if (o.kind == l.kind && (l.kind == Kind::Section || o.section == l.section) && SameName(o, l)) return slots_[i] == pos;
    }
    return false;
}

// Compares in encoded form, one byte per unit, so a unit the code page lacks equals a stored "?".
// Writing such a value a second time is therefore no edit.
bool ProfileDocument::HasValue(const Line& l, const QString& value) const {
    const qsizetype n = l.size - l.valueBegin;
    if (n != value.size()) return false;
    const char* v = Data(l) + l.valueBegin;
    const QChar* in = value.constData();
    const Cp1252& cp = Tables();
    for (qsizetype i = 0; i < n; ++i)
        if (cp.Encode(in[i].unicode()) != v[i]) return false;
    return true;
}

bool ProfileDocument::Holds(qsizetype h, const QString& key, const QString& value) const {
    if (h < 0) return false;
    const qsizetype k = FindKey(lines_[h].section, Name(key));
    return k >= 0 && HasValue(lines_[k], value);
}

// All writes in the range are meant for one section: h names it, or, when h is negative, the
// section text of the first write does. The others' section texts are not looked at.
void ProfileDocument::SetKeys(qsizetype h, const ProfileWrite* first, const ProfileWrite* last) {
    if (first == last) return;
    if (h < 0) {
        // A new section at the end, on a line of its own, with the first key; the rest go into it.
        if (!lines_.empty() && lines_.back().eol == Eol::None) lines_.back().eol = Eol::CrLf;
        Append(NewLine({u"[", first->section, u"]"}));
        Append(NewLine({first->key, u"=", first->value}));
        edited_ = true;
        // The header is the second to last line now that its first key follows it.
        h = static_cast<qsizetype>(lines_.size()) - 2;
        ++first;
    }
    const int section = lines_[h].section;
    // Keys the section does not have yet, in the order written: they go in together at the end.
    std::vector<Line> added;
    added.reserve(static_cast<size_t>(last - first));
    for (; first != last; ++first) {
        const Name name(first->key);
        const qsizetype k = FindKey(section, name);
        if (k >= 0) {
            SetValue(lines_[k], first->value);
            continue;
        }
        // Pending lines are not in the index yet, so they are searched directly. When a new key is
        // written twice in one call, it gets one line holding the later value.
        const auto same = std::find_if(added.begin(), added.end(),
                                       [&](const Line& l) { return l.kind == Kind::Key && Matches(l, name); });
        if (same != added.end()) {
            SetValue(*same, first->value);
            continue;
        }
        Line line = NewLine({first->key, u"=", first->value});
        // A key text that reads as a header stands as a plain line of the section until the file is read again.
        if (line.kind == Kind::Section) {
            line.kind = Kind::Other;
            reread_ = true;
        }
        line.section = section;
        added.push_back(line);
    }
    if (added.empty()) return;
    // After the section's last line that is not blank (blank lines before the next section stay there).
    qsizetype at = SectionEnd(h);
    while (at > h + 1 && lines_[at - 1].blank) --at;
    if (lines_[at - 1].eol == Eol::None) lines_[at - 1].eol = Eol::CrLf;
    const auto count = static_cast<int32_t>(added.size());
    // Index entries at or past the insertion point move along with their lines: with at 5 and
    // count 2, position 7 becomes 9. Free slots hold -1 and at is at least 1, so they are left
    // alone.
    if (at < static_cast<qsizetype>(lines_.size()))
        for (int32_t *s = slots_.data(), *end = s + slots_.size(); s != end; ++s)
            if (*s >= at) *s += count;
    lines_.insert(lines_.begin() + at, added.begin(), added.end());
    // Runs after the shift and the insertion, because probing reads lines_ through the stored
    // positions. Should one call rebuild the whole index, the calls after it find their lines
    // already there.
    for (qsizetype i = at; i < at + count; ++i) IndexLine(i);
    edited_ = true;
}

void ProfileDocument::SetValue(Line& line, const QString& value) {
    // Same key text as before, new value; the line keeps its own line end.
    const Line old = line;
    // An unchanged value does not mark the document as edited, so Bytes() can still return the
    // original.
    if (HasValue(old, value)) return;
    const Cp1252& cp = Tables();
    const qsizetype at = edits_.size();
    // Everything up to and including "=" is kept: for "Key = old" valueBegin is 5, so a new value
    // "x" makes a line of 6.
    const qsizetype size = old.valueBegin + value.size();
    ReserveEdits(size);
    edits_.append(Data(old), old.valueBegin);  // reserved: Data(old) stays where it is
    edits_.resize(at + size);
    char* out = edits_.data() + at + old.valueBegin;
    for (const QChar *c = value.constData(), *end = c + value.size(); c != end; ++c) *out++ = cp.Encode(c->unicode());
    // Name, hash and valueBegin still hold, as the text before the value is the same, so the index
    // needs no update. A former text in edits_ stays there unused until Rebase.
    line.begin = at;
    line.size = size;
    line.own = true;
    edited_ = true;
}

// Removes every line with this key, but just in the first section of that name.
void ProfileDocument::RemoveKey(const QString& section, const QString& key) {
    const qsizetype h = FindSection(Name(section));
    if (h < 0) return;
    const Name name(key);
    if (!name.Matchable()) return;
    const auto first = lines_.begin() + h + 1;
    const auto last = lines_.begin() + SectionEnd(h);
    const auto kept = std::remove_if(first, last, [&](const Line& l) { return l.kind == Kind::Key && Matches(l, name); });
    if (kept == last) return;
    lines_.erase(kept, last);
    edited_ = true;
    // Later lines have moved up. Section numbers still hold, since no header was removed.
    BuildIndex();
}

// Unlike RemoveKey, this takes every section of the name: of [a], [b] and [A], removing "a" leaves
// [b]. Lines before the first header are kept.
void ProfileDocument::RemoveSection(const QString& section) {
    const Name name(section);
    if (!name.Matchable()) return;
    size_t out = 0;
    bool dropping = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Kind::Section) dropping = Matches(lines_[i], name);
        if (!dropping) lines_[out++] = lines_[i];
    }
    if (out == lines_.size()) return;
    lines_.resize(out);
    edited_ = true;
    // Has to come before BuildIndex, which places keys by their section number.
    Renumber();
    BuildIndex();
}

// The bytes must be what Bytes() gives for the present lines, because new offsets are worked out
// from line sizes and nothing is parsed again. The assertion compares the length alone, and only
// in builds that keep assertions.
void ProfileDocument::Rebase(QByteArray bytes) {
    original_ = std::move(bytes);
    edits_ = QByteArray();
    qsizetype pos = bom_;
    for (Line& l : lines_) {
        l.begin = pos;
        l.own = false;
        pos += l.size + static_cast<qsizetype>(l.eol);
    }
    Q_ASSERT(pos == original_.size());
    existed_ = true;
    edited_ = false;
}

// Classified by the text that results, so parts meant as a key can come out as another kind. The
// caller still has to set the section and index the line.
ProfileDocument::Line ProfileDocument::NewLine(std::initializer_list<QStringView> parts) {
    qsizetype size = 0;
    for (QStringView p : parts) size += p.size();
    const qsizetype at = edits_.size();
    ReserveEdits(size);
    edits_.resize(at + size);
    char* out = edits_.data() + at;
    const Cp1252& cp = Tables();
    for (QStringView p : parts)
        for (const QChar *c = p.data(), *end = c + p.size(); c != end; ++c) *out++ = cp.Encode(c->unicode());
    Line l;
    l.begin = at;
    l.size = size;
    l.own = true;
    l.eol = Eol::CrLf;
    Classify(l);
    return l;
}

void ProfileDocument::Append(Line line) {
    // A header takes the current count as its number and raises it; any other line joins the
    // section of the line before it.
    line.section = line.kind == Kind::Section ? sections_++ : lines_.empty() ? -1 : lines_.back().section;
    lines_.push_back(line);
    IndexLine(static_cast<qsizetype>(lines_.size()) - 1);
}

void ProfileDocument::ReserveEdits(qsizetype more) {
    const qsizetype need = edits_.size() + more;
    // A shared buffer is detached here, not in the middle of a later write, where SetValue's
    // source pointer would go stale. Growing at least doubles: capacity 100 with 110 needed gives
    // 200, so many small edits do not each copy the buffer.
    if (edits_.capacity() < need || !edits_.isDetached()) edits_.reserve(std::max(need, 2 * edits_.capacity()));
}

// The position of the next header, or the line count when there is none.
qsizetype ProfileDocument::SectionEnd(qsizetype h) const {
    qsizetype end = h + 1;
    while (end < static_cast<qsizetype>(lines_.size()) && lines_[end].kind != Kind::Section) ++end;
    return end;
}

qsizetype ProfileDocument::FindSection(const Name& name) const {
    if (!name.Matchable() || slots_.empty()) return -1;
    const uint32_t mask = static_cast<uint32_t>(slots_.size()) - 1;
    // Walks on from the starting slot until a free one ends the search; the index is kept at most
    // half full, so there is one.
    for (uint32_t i = SlotOf(true, 0, name.Hash()) & mask; slots_[i] >= 0; i = (i + 1) & mask) {
        const Line& l = lines_[slots_[i]];
        if (l.kind == Kind::Section && Matches(l, name)) return slots_[i];
    }
    return -1;
}

qsizetype ProfileDocument::FindKey(int section, const Name& name) const {
    if (!name.Matchable() || slots_.empty()) return -1;
    const uint32_t mask = static_cast<uint32_t>(slots_.size()) - 1;
    for (uint32_t i = SlotOf(false, section, name.Hash()) & mask; slots_[i] >= 0; i = (i + 1) & mask) {
        const Line& l = lines_[slots_[i]];
        // The section is checked as well, since a run of slots can mix keys of several sections
        // with headers.
        if (l.kind == Kind::Key && l.section == section && Matches(l, name)) return slots_[i];
    }
    return -1;
}

// Depends on the line's section number, so a renumbered line is found only after the index is
// rebuilt.
uint32_t ProfileDocument::Slot(const Line& l) const { return SlotOf(l.kind == Kind::Section, l.section, l.hash); }

void ProfileDocument::BuildIndex() {
    size_t entries = 0;
    for (const Line& l : lines_)
        if (l.kind == Kind::Section || (l.kind == Kind::Key && l.section >= 0)) ++entries;
    size_t size = 16;
    while (size < 2 * entries + 2) size *= 2;
    slots_.assign(size, -1);
    indexed_ = 0;
    for (qsizetype pos = 0; pos < static_cast<qsizetype>(lines_.size()); ++pos) IndexLine(pos);
}

void ProfileDocument::IndexLine(qsizetype pos) {
    const Line& l = lines_[pos];
    if (l.kind == Kind::Other || (l.kind == Kind::Key && l.section < 0)) return;
    // With 16 slots the eighth name still fits (16 > 16 is false) and the ninth triggers a
    // rebuild.
    if (static_cast<size_t>(indexed_ + 1) * 2 > slots_.size()) {
        BuildIndex();  // takes this line in too
        return;
    }
    const uint32_t mask = static_cast<uint32_t>(slots_.size()) - 1;
    uint32_t i = Slot(l) & mask;
    for (; slots_[i] >= 0; i = (i + 1) & mask) {
        const Line& o = lines_[slots_[i]];
        // The first of a name stays.
        if (o.kind == l.kind && (l.kind == Kind::Section || o.section == l.section) && SameName(o, l)) return;
    }
    slots_[i] = static_cast<int32_t>(pos);
    ++indexed_;
}

// Numbers the sections just as the constructor does, closing the gaps that removed headers leave.
void ProfileDocument::Renumber() {
    int section = -1;
    for (Line& l : lines_) {
        if (l.kind == Kind::Section) ++section;
        l.section = section;
    }
    sections_ = section + 1;
}

}  // namespace profile
