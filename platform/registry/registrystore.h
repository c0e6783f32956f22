#pragma once
// Our stand-in for the registry: keys under the four roots, each holding named values of a type
// (REG_SZ, REG_DWORD or other raw bytes), kept in one text file. Keys and value names are matched
// without regard to case. Every call reads the file, and every change replaces it atomically
// (common::WriteFileAtomically: on a full disk or a read-only store the change fails with
// CannotWrite and the file stays as it was). Values a change does not touch are written back
// exactly as the file held them; setting a value the store already holds leaves the file alone.
// A line that cannot be read is skipped (SkippedLines tells which) and written back as it is; a
// file of which not one line reads as a key cannot be read at all (BadStore) and is never changed,
// until SetUnreadLinesAside sets it aside whole.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

namespace registry {

// The roots, with the registry's own handle values.
enum Root : uint32_t {
    ClassesRoot = 0x80000000u,
    CurrentUser = 0x80000001u,
    LocalMachine = 0x80000002u,
    Users = 0x80000003u,
};

// Value types.
enum Type : uint32_t { REG_NONE = 0, REG_SZ = 1, REG_BINARY = 3, REG_DWORD = 4 };

// Result codes, as the registry numbers them.
enum Result : int32_t {
    Success = 0,
    NotFound = 2,          // no such value (or key)
    InvalidHandle = 6,     // a root that is not one of the four
    BadStore = 1009,       // the store file cannot be read, or holds no key
    CannotWrite = 1013,    // the store file cannot be written
};

struct Value {
    uint32_t type = REG_NONE;
    QString text;          // REG_SZ
    uint32_t number = 0;   // REG_DWORD
    QByteArray bytes;      // any other type; also a REG_SZ or REG_DWORD stored as raw bytes, which
                           // is then written as bytes again
};

class Store {
public:
    // The file under $XDG_CONFIG_HOME/morvanel/ (default ~/.config/morvanel/).
    static QString DefaultPath();
    explicit Store(QString filePath = DefaultPath());

    const QString& FilePath() const { return path_; }
    static bool IsRoot(uint32_t root);

    // Opens the key, creating it (and the store file) when missing.
    int32_t CreateKey(uint32_t root, const QString& key);
    // Success with the value, NotFound, InvalidHandle or BadStore.
    int32_t QueryValue(uint32_t root, const QString& key, const QString& name, Value* out) const;
    // Stores the value, creating the key. Success, InvalidHandle, BadStore or CannotWrite.
    int32_t SetValue(uint32_t root, const QString& key, const QString& name, const Value& value);
    // Removes a value. Success or NotFound or an error.
    int32_t DeleteValue(uint32_t root, const QString& key, const QString& name);

    // The numbers (from 1) of the lines of the store file that could not be read and were skipped.
    QList<int> SkippedLines() const;
    // Moves the lines that cannot be read out of the store, appended as they were to the file beside
    // it (UnreadLinesPath), so that the next read is clean and no value is kept twice. A store of
    // which no line reads as a key is moved there whole (every line of it), and the next change
    // writes a new store. The numbers of the lines moved, as the store had them, and in *asideLines
    // their numbers in the file beside it; empty when there were none, or when they could not be moved
    // (both files then stay as they were, *error telling why). A store file that cannot be opened is
    // left alone.
    QList<int> SetUnreadLinesAside(QString* error = nullptr, QList<int>* asideLines = nullptr);
    QString UnreadLinesPath() const { return path_ + QStringLiteral(".unread"); }

    static QString RootName(uint32_t root);
    // "a\\b\\" and "A/b" name the same key: separators unified, empty levels dropped.
    static QString NormalKey(const QString& key);

private:
    QString path_;
};

// Changes inside an open common::WriteBatch work on the batch's copy of each store file, saved when
// the batch ends.

// Test seam: told the path of every store file replaced, before the replacement.
void SetSaveObserver(std::function<void(const QString& path)> observer);

}  // namespace registry
