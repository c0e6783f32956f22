#include "screens/inisnapshot.h"

#include "common/vbtext.h"

#include <QFile>

namespace screens {

namespace {
QString TrimBlanks(const QString& s) {
    int b = 0, e = static_cast<int>(s.size());
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return s.mid(b, e - b);
}
}  // namespace

IniSnapshot::IniSnapshot(QString file) : file_(std::move(file)) {
    const QString path = profile::ProfilePath(file_);
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) return;
    const QList<QByteArray> lines = f.readAll().split('\n');
    QHash<QString, QString>* current = nullptr;
    for (QByteArray bytes : lines) {
        if (bytes.endsWith('\r')) bytes.chop(1);
        const QString text = vb::FromCp1252(bytes);
        const QString t = TrimBlanks(text);
        if (t.startsWith(QLatin1Char('['))) {
            const int close = static_cast<int>(t.indexOf(QLatin1Char(']')));
            const QString name = TrimBlanks(close < 0 ? t.mid(1) : t.mid(1, close - 1)).toLower();
            // A repeated section header: keys still go to the first section of that name only
            // when it is the first; later copies are not looked at, as the engine finds the first.
            current = sections_.contains(name) ? nullptr : &sections_[name];
            continue;
        }
        if (!current || t.startsWith(QLatin1Char(';'))) continue;
        const int eq = static_cast<int>(text.indexOf(QLatin1Char('=')));
        if (eq < 0) continue;
        const QString key = TrimBlanks(text.left(eq)).toLower();
        if (!current->contains(key)) current->insert(key, text.mid(eq + 1));
    }
}

std::optional<QString> IniSnapshot::Value(const QString& section, const QString& key) const {
    const auto s = sections_.constFind(section.toLower());
    if (s == sections_.constEnd()) return std::nullopt;
    const auto k = s->constFind(key.toLower());
    if (k == s->constEnd()) return std::nullopt;
    return *k;
}

void IniSnapshot::Write(const QString& section, const QString& key, const QString& value) {
    sections_[section.toLower()][key.toLower()] = value;
    pending_.append({section, key, value});
}

bool IniSnapshot::Flush() {
    if (pending_.isEmpty()) return true;
    const bool ok = profile::WritePrivateProfileStrings(pending_, file_);
    pending_.clear();
    return ok;
}

}  // namespace screens
