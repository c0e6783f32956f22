/*
 * Answers a reader's questions about one INI file from a shared parsed document: values and
 * sections come from its index, while the checks on line ends look at the original bytes. Damage
 * runs those checks in turn and returns the first fault as a phrase, or an empty string.
 */
#include "platform/profile/profileread.h"

#include "platform/profile/profile.h"

namespace profile {

ProfileRead::ProfileRead(QByteArray bytes) : doc_(DocumentOf(bytes)) {}

QString ProfileRead::Value(const QString& section, const QString& key) const {
    // A missing key and a blank value both come back empty, so callers cannot tell them apart
    // here.
    return doc_->Value(section, key).value_or(QString()).trimmed();
}

bool ProfileRead::CrOnly() const {
    const QByteArray& bytes = doc_->Original();
    const qsizetype cr = bytes.indexOf('\r');
    // A CR that is the last byte does not count: "a\r" gives 1 < 1, false, but "a\rb" gives 1 < 2,
    // true.
    return cr >= 0 && cr < bytes.size() - 1 && !bytes.contains('\n');
}

bool ProfileRead::EndsWhole() const {
    const QByteArray& bytes = doc_->Original();
    return bytes.isEmpty() || bytes.endsWith('\n') || bytes.endsWith('\r');
}

QString ProfileRead::Damage(const QStringList& sections, const QString& kind) const {
    if (Empty()) return QStringLiteral("it is empty");
    if (CrOnly()) return CrOnlyDamage();
    QStringList missing;
    for (const QString& s : sections)
        if (!HasSection(s)) missing << QStringLiteral("[%1]").arg(s);
    // Tested before the partial case, so a kind with one required section gets this text when it
    // is missing. Without the isEmpty guard, an empty list would match as 0 == 0.
    if (!sections.isEmpty() && missing.size() == sections.size())
        return QStringLiteral("it holds none of the sections of a %1 file (it is some other file, or its content is lost)")
            .arg(kind);
    if (!missing.isEmpty())
        return QStringLiteral("it is cut short: %1 %2 missing")
            .arg(missing.join(QStringLiteral(", ")), missing.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    if (!EndsWhole()) return CutLastLineDamage();
    return QString();
}

QString CrOnlyDamage() {
    return QStringLiteral("its lines end in CR alone, which the program does not read as line ends");
}

QString CutLastLineDamage() { return QStringLiteral("it is cut short: its last line stops in the middle"); }

}  // namespace profile
