#pragma once
// One INI file read once into memory, for readers that take hundreds of keys at a time. Lookups follow
// the INI engine's rules (sections and keys without regard to case, the first of a name counts, a value
// is the text after the first "=" as the line holds it). Writes go to the snapshot at once and to the
// file through the INI engine when Flush() is called, in the order they were made, so the file ends as
// key-by-key private-profile writes would leave it.
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

#include "platform/profile/profile.h"

namespace screens {

class IniSnapshot {
public:
    explicit IniSnapshot(QString file);

    const QString& File() const { return file_; }
    std::optional<QString> Value(const QString& section, const QString& key) const;
    void Write(const QString& section, const QString& key, const QString& value);
    // Applies the queued writes to the file in one change; true when there were none or all landed.
    bool Flush();
    int PendingWrites() const { return static_cast<int>(pending_.size()); }

private:
    QString file_;
    QHash<QString, QHash<QString, QString>> sections_;  // lower-case names
    QList<profile::ProfileWrite> pending_;
};

}  // namespace screens
