#pragma once
// One INI file in memory, as the engine of profile.h reads and edits it. The file's bytes are kept
// once and each line is a span of them; a changed or added line holds its bytes in a second buffer.
// Names are matched without regard to case (QString's case folding) through an index of the first
// section of each name and the first key of each name in every section, made when the bytes are
// read, so a load makes a handful of allocations and a lookup none until its value is decoded.
// A UTF-8 byte-order mark at the start is no part of the first line and is written back as it was.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace profile {

struct ProfileWrite;

class ProfileDocument {
public:
    // An empty document, for a file that does not exist.
    ProfileDocument() = default;
    // The document of a file holding these bytes.
    explicit ProfileDocument(QByteArray bytes);

    bool Existed() const { return existed_; }
    // The bytes the document was read from.
    const QByteArray& Original() const { return original_; }
    // Whether an edit may have changed the bytes (false: Bytes() is Original()).
    bool Edited() const { return edited_; }
    // The file's bytes as the document stands.
    QByteArray Bytes() const;

    // Where the first section of a name starts (-1 when there is none). Many keys of one section are
    // read and written through it with one lookup of the section: the position stays while keys are
    // read, set or added in that section.
    qsizetype SectionAt(const QString& section) const;

    // The raw text after "=" of the first key of a name in the first section of a name.
    std::optional<QString> Value(const QString& section, const QString& key) const { return Value(SectionAt(section), key); }
    std::optional<QString> Value(qsizetype sectionAt, const QString& key) const;
    // Section names in file order, and the keys of the first section of a name in file order.
    QStringList SectionNames() const;
    QStringList Keys(const QString& section) const;
    // What a read takes from the document: the first section of each name in file order, each with the
    // first key of each name in it, in file order. With wholeLinesOnly, a last line without its line
    // end is none of them.
    QList<std::pair<QString, QStringList>> NamesRead(bool wholeLinesOnly) const;

    // Whether the key of the section at sectionAt holds the value already, so that setting it would
    // change nothing.
    bool Holds(qsizetype sectionAt, const QString& key, const QString& value) const;
    // Writes first..last, all to one section, at sectionAt as SectionAt gives it now, in turn: a key's
    // value is replaced in place (the line keeps its own line end); the keys the section does not have
    // yet go in together after its last line that is not blank; a missing section is added at the end
    // of the file.
    void SetKeys(qsizetype sectionAt, const ProfileWrite* first, const ProfileWrite* last);
    // Removes every line of the key in the first section of the name.
    void RemoveKey(const QString& section, const QString& key);
    // Removes every section of the name with its lines.
    void RemoveSection(const QString& section);

    // Whether the document, once its bytes are saved, reads as a fresh read of those bytes would
    // (false after a key was added whose text reads as a header).
    bool Rebasable() const { return !reread_; }
    // Takes the document's own bytes (Bytes(), as saved) as the bytes it was read from, so that it
    // stands for the file it was saved to without parsing the file again. Only when Rebasable().
    void Rebase(QByteArray bytes);

private:
    enum class Kind : uint8_t { Other, Section, Key };
    enum class Eol : uint8_t { None, Lf, CrLf };
    struct Line {
        qsizetype begin = 0;      // first byte, in original_ or (own) in edits_
        qsizetype size = 0;       // without the line end
        qsizetype nameBegin = 0;  // the section or key name, from begin
        qsizetype nameSize = 0;
        qsizetype valueBegin = 0;  // a key's value (after "="), from begin
        int section = -1;          // the header this line belongs to, counted from 0 (a header: its own)
        uint32_t hash = 0;         // of the case-folded name
        Kind kind = Kind::Other;
        Eol eol = Eol::None;
        bool blank = false;  // nothing but blanks
        bool own = false;
    };
    class Name;

    const char* Data(const Line& l) const { return (l.own ? edits_ : original_).constData() + l.begin; }
    QString Decode(const Line& l, qsizetype from, qsizetype size) const;
    void Classify(Line& l) const;
    bool Matches(const Line& l, const Name& name) const;
    bool SameName(const Line& a, const Line& b) const;
    // Whether a key line's value bytes are the value's.
    bool HasValue(const Line& l, const QString& value) const;
    // Gives a key line this value, its key text and line end as they are.
    void SetValue(Line& line, const QString& value);

    // A line of new text, its bytes appended to edits_.
    Line NewLine(std::initializer_list<QStringView> parts);
    // Room in edits_ for more bytes, growing it by doubling.
    void ReserveEdits(qsizetype more);
    void Append(Line line);
    // The end (one past the last line) of the section whose header is at h.
    qsizetype SectionEnd(qsizetype h) const;
    qsizetype FindSection(const Name& name) const;
    qsizetype FindKey(int section, const Name& name) const;
    // Whether the line at pos is the first of its name (a header among headers, a key in its section).
    bool FirstOfName(qsizetype pos) const;

    // The index: open addressing over line positions.
    void BuildIndex();
    uint32_t Slot(const Line& l) const;
    // Adds the line at pos unless a line of its name comes first.
    void IndexLine(qsizetype pos);
    void Renumber();

    QByteArray original_;
    QByteArray edits_;
    std::vector<Line> lines_;
    std::vector<int32_t> slots_;  // line positions, -1 free; a power of two long
    qsizetype indexed_ = 0;       // entries in slots_
    int sections_ = 0;            // header lines
    qsizetype bom_ = 0;  // the byte-order mark's bytes before the first line
    bool existed_ = false;
    bool edited_ = false;
    bool reread_ = false;  // a line stands other than a read of its bytes would take it
};

}  // namespace profile
