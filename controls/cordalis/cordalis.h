#pragma once
// Cordalis: reads or writes one value of an INI file per call. The caller sets the file, section
// (Application) and key (Parameter), optionally a default and a clamp range, then calls ReadIniFile
// or WriteIniFile. Every property keeps its value between calls. The control draws only its icon.
#include "controls/cordalis/cordalis_export.h"

#include <QString>
#include <QWidget>

namespace common {
class PropertyBag;
}

class CORDALIS_EXPORT Cordalis : public QWidget {
    Q_OBJECT
    // Members the control announces through propertyChanged carry NOTIFY; results carry none.
    Q_PROPERTY(QString IniFile READ IniFile WRITE setIniFile NOTIFY propertyChanged)
    Q_PROPERTY(QString Application READ Application WRITE setApplication NOTIFY propertyChanged)
    Q_PROPERTY(QString Parameter READ Parameter WRITE setParameter NOTIFY propertyChanged)
    Q_PROPERTY(QString DefaultValue READ DefaultValue WRITE setDefaultValue NOTIFY propertyChanged)
    Q_PROPERTY(QString NewValue READ NewValue WRITE setNewValue NOTIFY propertyChanged)
    Q_PROPERTY(bool UseMaxMin READ UseMaxMin WRITE setUseMaxMin NOTIFY propertyChanged)
    Q_PROPERTY(float MinValue READ MinValue WRITE setMinValue NOTIFY propertyChanged)
    Q_PROPERTY(float MaxValue READ MaxValue WRITE setMaxValue NOTIFY propertyChanged)
    Q_PROPERTY(bool LastWriteSucceeded READ LastWriteSucceeded)

public:
    // A newly placed instance: WIN.INI, "Desktop", "WallPaper", default "(None)".
    explicit Cordalis(QWidget* parent = nullptr);

    QString IniFile() const { return iniFile_; }
    QString Application() const { return application_; }
    QString Parameter() const { return parameter_; }
    QString DefaultValue() const { return defaultValue_; }
    QString NewValue() const { return newValue_; }
    bool UseMaxMin() const { return useMaxMin_; }
    float MinValue() const { return minValue_; }
    float MaxValue() const { return maxValue_; }

    // Setters announce the member only when the value changes.
    void setIniFile(const QString& v);
    void setApplication(const QString& v);
    void setParameter(const QString& v);
    void setDefaultValue(const QString& v);
    void setNewValue(const QString& v);
    void setUseMaxMin(bool v);
    void setMinValue(float v);
    void setMaxValue(float v);

    // The value of the key: the file's value cut to 999 characters; when empty or missing, DefaultValue
    // (written to the file when not empty); clamped to [MinValue, MaxValue] when UseMaxMin is set
    // (the clamped text is returned only, never written).
    Q_INVOKABLE QString ReadIniFile();
    // Writes NewValue to the key and returns NewValue, whatever the outcome; see LastWriteSucceeded.
    Q_INVOKABLE QString WriteIniFile();
    // Shows the About dialog modally.
    Q_INVOKABLE void ShowAbout();

    // Whether the last write to the file (WriteIniFile, or a default written back by ReadIniFile)
    // succeeded. True before any write. A write fails when the file cannot be replaced, when IniFile
    // is unset or relative, or when the section, key or value holds a line break.
    bool LastWriteSucceeded() const { return lastWriteOk_; }

    // The host's property store: loading gives the stored values (an empty default and a 0..0 range).
    void ReadProperties(const common::PropertyBag& bag);
    void WriteProperties(common::PropertyBag& bag) const;

    QSize sizeHint() const override;

signals:
    void propertyChanged(const QString& member);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    template <typename T>
    void Assign(T& field, const T& v, const char* member);
    bool Write(const QString& value);

    QString iniFile_;
    QString application_;
    QString parameter_;
    QString defaultValue_;
    QString newValue_;
    bool useMaxMin_ = false;
    float minValue_ = 0;
    float maxValue_ = 0;
    bool lastWriteOk_ = true;
};
