#include "platform/profile/inipropertybag.h"

#include "platform/profile/profile.h"

namespace profile {

bool IniPropertyBag::Contains(const QString& key) const {
    return ProfileSnapshot(file_).Value(section_, key).has_value();
}

QString IniPropertyBag::RawValue(const QString& key) const {
    QString value;
    GetPrivateProfileString(section_, key, QString(), value, 1 << 20, file_);
    return value;
}

void IniPropertyBag::SetRawValue(const QString& key, const QString& text) {
    if (!WritePrivateProfileString(section_, key, text, file_)) writesOk_ = false;
}

void IniPropertyBag::Remove(const QString& key) {
    if (!DeleteProfileKey(section_, key, file_)) writesOk_ = false;
}

}  // namespace profile
