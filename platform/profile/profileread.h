#pragma once
// An INI file's bytes read once by the profile engine (its document, shared with its reads of the same
// bytes), and what every INI kind's reader finds wrong in
// them alike: a file that is empty, whose lines end in CR alone, that stops inside its last line, or
// that lacks sections its writer puts in.
#include "platform/profile/profiledocument.h"

#include <QList>
#include <memory>
#include <QString>
#include <QStringList>
#include <utility>

namespace profile {

class ProfileRead {
public:
    explicit ProfileRead(QByteArray bytes);

    const ProfileDocument& Document() const { return *doc_; }
    bool HasSection(const QString& section) const { return doc_->SectionAt(section) >= 0; }
    // The value of a key as a reader takes it (trimmed); empty when missing.
    QString Value(const QString& section, const QString& key) const;

    bool Empty() const { return doc_->Original().isEmpty(); }
    // Its lines end in CR alone, which no reader takes for a line end.
    bool CrOnly() const;
    // Empty, or its last byte ends a line: the program ends every line it writes.
    bool EndsWhole() const;

    // The names a reader reads values by (common::ReadVerdict::names): each section, in file order,
    // with its keys; a last line cut in its key or value is no key.
    QList<std::pair<QString, QStringList>> Names() const { return doc_->NamesRead(true); }

    // What is wrong with a file of `kind` ("drive parameter") that must hold every one of `sections` and
    // end with a whole line: empty, lines that end in CR alone, none of them (garbage, or some other
    // file), some missing (cut short), or stopping inside its last line (cut short). Empty when whole.
    QString Damage(const QStringList& sections, const QString& kind) const;

private:
    std::shared_ptr<const ProfileDocument> doc_;  // the engine's own
};

// The damage of a file whose lines end in CR alone.
QString CrOnlyDamage();
// The damage of a file that stops inside its last line.
QString CutLastLineDamage();

}  // namespace profile
