#pragma once
// The host's property store of an embeddable control: typed reads with a default, and writes that
// omit a value equal to its default (a missing key reads as its default).
#include <QMap>
#include <QString>
#include <QVariant>

#include <optional>

namespace common {

class PropertyBag {
public:
    virtual ~PropertyBag() = default;

    // Typed reads: the stored value converted to the default's type, or the default when missing
    // or not convertible. Texts convert by the program's number and Boolean rules.
    QString ReadString(const QString& key, const QString& def) const;
    bool ReadBool(const QString& key, bool def) const;
    int32_t ReadLong(const QString& key, int32_t def) const;
    int16_t ReadInt(const QString& key, int16_t def) const;  // out of 16-bit range: the default
    float ReadSingle(const QString& key, float def) const;
    double ReadDouble(const QString& key, double def) const;
    uint32_t ReadColor(const QString& key, uint32_t def) const;  // an OLE colour (stored as a 32-bit number)

    // Writes: a value equal to its default is removed instead of stored.
    void WriteString(const QString& key, const QString& v, const QString& def);
    void WriteBool(const QString& key, bool v, bool def);
    void WriteLong(const QString& key, int32_t v, int32_t def);
    void WriteInt(const QString& key, int16_t v, int16_t def) { WriteLong(key, v, def); }
    void WriteSingle(const QString& key, float v, float def);
    void WriteDouble(const QString& key, double v, double def);
    void WriteColor(const QString& key, uint32_t v, uint32_t def);

    // The raw store. Find gives the stored text of a key, or nullopt when it is missing: one look-up
    // where Contains and RawValue take two (a store may do it faster).
    virtual std::optional<QString> Find(const QString& key) const;
    virtual bool Contains(const QString& key) const = 0;
    virtual QString RawValue(const QString& key) const = 0;  // stored text form
    virtual void SetRawValue(const QString& key, const QString& text) = 0;
    virtual void Remove(const QString& key) = 0;
};

// In memory, keys matched without regard to case.
class MemoryPropertyBag : public PropertyBag {
public:
    std::optional<QString> Find(const QString& key) const override {
        const auto it = values_.constFind(key.toLower());
        return it == values_.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    bool Contains(const QString& key) const override { return values_.contains(key.toLower()); }
    QString RawValue(const QString& key) const override { return values_.value(key.toLower()); }
    void SetRawValue(const QString& key, const QString& text) override { values_.insert(key.toLower(), text); }
    void Remove(const QString& key) override { values_.remove(key.toLower()); }
    int Count() const { return static_cast<int>(values_.size()); }

private:
    QMap<QString, QString> values_;
};

}  // namespace common
