#pragma once
// A screen file read once through the INI engine's snapshot, for readers that take hundreds of keys
// at a time, and the keys they add: queued, and written to the file in one change by Flush(), in the
// order they were made, so the file ends as key-by-key private-profile writes would leave it.
// Lookups answer from the file as it was read; a queued write is not seen by them.
#include <QList>
#include <QString>
#include <optional>

#include "platform/profile/profile.h"

namespace screens {

class IniSnapshot {
public:
    explicit IniSnapshot(QString file) : file_(std::move(file)), snapshot_(file_) {}

    const QString& File() const { return file_; }
    std::optional<QString> Value(const QString& section, const QString& key) const {
        return snapshot_.Value(section, key);
    }
    void Write(const QString& section, const QString& key, const QString& value) {
        pending_.append({section, key, value});
    }
    // Applies the queued writes to the file in one change; true when there were none or all landed.
    bool Flush();
    int PendingWrites() const { return static_cast<int>(pending_.size()); }

private:
    QString file_;
    profile::ProfileSnapshot snapshot_;
    QList<profile::ProfileWrite> pending_;
};

}  // namespace screens
