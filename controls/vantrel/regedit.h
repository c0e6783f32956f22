#pragma once
// RegEdit: reads or writes one registry value per command. Set PredefinedKey, KeyName, ValueName and
// DefaultValue, then ReadRegistry = true and take ValueRead; or set ValueToWrite, then
// WriteRegistry = true. The six value fields are shared by every instance on a thread; only the two
// command flags belong to the instance. A missing key is created on first access, a missing value is
// created with the default (when not empty) on the first read.
#include "controls/vantrel/vantrel_export.h"

#include <QString>
#include <QVariant>
#include <QWidget>
#include <cstdint>

class VANTREL_EXPORT RegEdit : public QWidget {
    Q_OBJECT
    // Members the control announces through propertyChanged carry NOTIFY; results carry none.
    Q_PROPERTY(PredKey PredefinedKey READ PredefinedKey WRITE setPredefinedKey NOTIFY propertyChanged)
    Q_PROPERTY(bool ReadRegistry READ ReadRegistry WRITE setReadRegistry NOTIFY propertyChanged)
    Q_PROPERTY(QString KeyName READ KeyName WRITE setKeyName NOTIFY propertyChanged)
    Q_PROPERTY(QString ValueName READ ValueName WRITE setValueName NOTIFY propertyChanged)
    Q_PROPERTY(QString DefaultValue READ DefaultValue WRITE setDefaultValue NOTIFY propertyChanged)
    Q_PROPERTY(QString ValueRead READ ValueRead)
    Q_PROPERTY(QVariant ValueToWrite READ ValueToWrite WRITE setValueToWrite NOTIFY propertyChanged)
    Q_PROPERTY(bool WriteRegistry READ WriteRegistry WRITE setWriteRegistry NOTIFY propertyChanged)
    Q_PROPERTY(int LastError READ LastError)

public:
    enum PredKey : int32_t {
        H_KEY_CLASSES_ROOT = int32_t(0x80000000u),
        H_KEY_CURRENT_USER = int32_t(0x80000001u),
        H_KEY_LOCAL_MACHINE = int32_t(0x80000002u),
        H_KEY_USERS = int32_t(0x80000003u),
    };
    Q_ENUM(PredKey)

    explicit RegEdit(QWidget* parent = nullptr);

    PredKey PredefinedKey() const;
    void setPredefinedKey(PredKey key);
    bool ReadRegistry() const { return readRegistry_; }
    void setReadRegistry(bool on);
    QString KeyName() const;
    void setKeyName(const QString& name);
    QString ValueName() const;
    void setValueName(const QString& name);
    QString DefaultValue() const;
    void setDefaultValue(const QString& value);
    QString ValueRead() const;
    // Write-only in use; the getter exists for the property system.
    QVariant ValueToWrite() const;
    void setValueToWrite(const QVariant& value);
    bool WriteRegistry() const { return writeRegistry_; }
    void setWriteRegistry(bool on);

    // The store's result of this thread's last command: 0 when it succeeded, 2 for a value that is still
    // missing, 6 for an unset root, 1009 for a store file that cannot be read, 1013 for a failed write.
    // A store error never reaches ValueRead as if it were a stored value (only the unset root's "6").
    int LastError() const;

    // The text a value is stored as: empty for Empty and Null, a number by its text.
    static QString TextOf(const QVariant& value);

signals:
    void propertyChanged(const QString& member);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    template <typename T>
    void Assign(T& field, const T& v, const char* member);
    void RunRead();
    void RunWrite();

    bool readRegistry_ = false;
    bool writeRegistry_ = false;
};
