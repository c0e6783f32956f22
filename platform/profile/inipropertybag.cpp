/*
 * Hands lookups and changes to the profile functions, which work on the open write batch's copy of
 * the file if there is one.
 */
#include "platform/profile/inipropertybag.h"

#include "platform/profile/profile.h"

namespace profile {
namespace {

// At most this many characters of a value are read, less one.
constexpr int kValueBufferSize = 1 << 20;

}  // namespace

std::optional<QString> IniPropertyBag::Find(const QString& key) const {
    std::optional<QString> value = ProfileSnapshot(file_).Value(section_, key);
    // Cuts where RawValue does: 1048576 characters or more become 1048575.
    if (value && value->size() >= kValueBufferSize) value->truncate(kValueBufferSize - 1);
    return value;
}

bool IniPropertyBag::Contains(const QString& key) const {
    return ProfileSnapshot(file_).Value(section_, key).has_value();
}

QString IniPropertyBag::RawValue(const QString& key) const {
    QString value;
    // A missing key gives empty text here; only Find and Contains tell it from an empty value.
    GetPrivateProfileString(section_, key, QString(), value, kValueBufferSize, file_);
    return value;
}

void IniPropertyBag::SetRawValue(const QString& key, const QString& text) {
    // A later success does not set the flag back.
    if (!WritePrivateProfileString(section_, key, text, file_)) writesOk_ = false;
}

void IniPropertyBag::Remove(const QString& key) {
    // Removing an absent key still counts as a failure when the file is read-only.
    if (!DeleteProfileKey(section_, key, file_)) writesOk_ = false;
}

}  // namespace profile
