#pragma once
// A property store over one section of an INI file: every read and write goes to the file at once.
#include "common/propertybag.h"

namespace profile {

class IniPropertyBag : public common::PropertyBag {
public:
    IniPropertyBag(QString file, QString section) : file_(std::move(file)), section_(std::move(section)) {}

    std::optional<QString> Find(const QString& key) const override;  // one read of the file
    bool Contains(const QString& key) const override;
    QString RawValue(const QString& key) const override;
    void SetRawValue(const QString& key, const QString& text) override;
    void Remove(const QString& key) override;

    // False once a write or removal has failed (the file could not be written, or a text held a line break).
    bool WritesSucceeded() const { return writesOk_; }
    const QString& File() const { return file_; }
    const QString& Section() const { return section_; }

private:
    QString file_;
    QString section_;
    bool writesOk_ = true;
};

}  // namespace profile
