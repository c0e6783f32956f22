#include "controls/vantrel/regedit.h"

#include "common/controlmember.h"
#include "common/vbtext.h"
#include "platform/registry/registrystore.h"

#include <QPainter>
#include <QResizeEvent>

namespace {

// The fields shared by every instance on one thread.
struct Shared {
    RegEdit::PredKey root = RegEdit::PredKey(0);
    QString keyName;
    QString valueName;
    QString defaultValue;
    QString valueRead;
    QVariant valueToWrite;
    int lastError = 0;
};

Shared& S() {
    thread_local Shared shared;
    return shared;
}

constexpr int kFacePixels = 40;  // 600 twips

}  // namespace

RegEdit::RegEdit(QWidget* parent) : QWidget(parent) { setFixedSize(kFacePixels, kFacePixels); }

RegEdit::PredKey RegEdit::PredefinedKey() const { return S().root; }
QString RegEdit::KeyName() const { return S().keyName; }
QString RegEdit::ValueName() const { return S().valueName; }
QString RegEdit::DefaultValue() const { return S().defaultValue; }
QString RegEdit::ValueRead() const { return S().valueRead; }
QVariant RegEdit::ValueToWrite() const { return S().valueToWrite; }
int RegEdit::LastError() const { return S().lastError; }

// Setters store the value and announce the member only when the value changes.
template <typename T>
void RegEdit::Assign(T& field, const T& v, const char* member) {
    if (common::StoreChanged(field, v)) emit propertyChanged(QLatin1String(member));
}

void RegEdit::setPredefinedKey(PredKey key) { Assign(S().root, key, "PredefinedKey"); }
void RegEdit::setKeyName(const QString& name) { Assign(S().keyName, name, "KeyName"); }
void RegEdit::setValueName(const QString& name) { Assign(S().valueName, name, "ValueName"); }
void RegEdit::setDefaultValue(const QString& value) { Assign(S().defaultValue, value, "DefaultValue"); }

void RegEdit::setValueToWrite(const QVariant& value) {
    // The type counts: 5 and "5" are stored differently.
    QVariant& field = S().valueToWrite;
    if (field.typeId() == value.typeId() && field == value) return;
    field = value;
    emit propertyChanged(QStringLiteral("ValueToWrite"));
}

// The command members run on True and fall back to False, so True always announces.
void RegEdit::setReadRegistry(bool on) {
    if (!on && !readRegistry_) return;
    readRegistry_ = on;
    if (on) {
        RunRead();
        readRegistry_ = false;
    }
    emit propertyChanged(QStringLiteral("ReadRegistry"));
}

void RegEdit::setWriteRegistry(bool on) {
    if (!on && !writeRegistry_) return;
    writeRegistry_ = on;
    if (on) {
        RunWrite();
        writeRegistry_ = false;
    }
    emit propertyChanged(QStringLiteral("WriteRegistry"));
}

QString RegEdit::TextOf(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QString();
    switch (value.typeId()) {
        case QMetaType::Bool: return vb::BoolText(value.toBool());
        case QMetaType::Float: return vb::SingleText(value.toFloat());
        case QMetaType::Double: return vb::DoubleText(value.toDouble());
        default: return value.toString();
    }
}

void RegEdit::RunRead() {
    Shared& s = S();
    s.lastError = registry::Success;
    QString result;
    if (s.valueName.isEmpty() || s.keyName.isEmpty()) {
        s.valueRead = result;
        return;
    }
    registry::Store store;
    const uint32_t root = static_cast<uint32_t>(s.root);
    // A key that cannot be created may still be readable; only its result is kept.
    int32_t rc = store.CreateKey(root, s.keyName);
    registry::Value v;
    if (rc != registry::InvalidHandle && rc != registry::BadStore) rc = store.QueryValue(root, s.keyName, s.valueName, &v);
    if (rc == registry::NotFound) {
        s.valueToWrite = s.defaultValue;
        RunWrite();
        const int32_t writeError = s.lastError;
        rc = store.QueryValue(root, s.keyName, s.valueName, &v);
        if (rc != registry::Success) {
            // Still missing (empty default), or the write failed: the result is empty.
            s.lastError = writeError != registry::Success ? writeError : rc;
            s.valueRead = QString();
            return;
        }
    }
    if (rc != registry::Success) {
        s.lastError = rc;
        // Only an unset root is reported as its code, as callers know it; other errors read as empty.
        s.valueRead = rc == registry::InvalidHandle ? QString::number(rc) : QString();
        return;
    }
    if (v.type == registry::REG_SZ)
        result = v.text;
    else if (v.type == registry::REG_DWORD)
        result = QString::number(v.number);
    s.valueRead = result;
}

void RegEdit::RunWrite() {
    Shared& s = S();
    s.lastError = registry::Success;  // a write that stores nothing leaves no earlier error behind
    const QString text = TextOf(s.valueToWrite);
    if (s.valueName.isEmpty() || s.keyName.isEmpty() || text.isEmpty()) return;
    registry::Value v;
    v.type = registry::REG_SZ;
    v.text = text;
    s.lastError = registry::Store().SetValue(static_cast<uint32_t>(s.root), s.keyName, s.valueName, v);
}

void RegEdit::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (e->size() != QSize(kFacePixels, kFacePixels)) resize(kFacePixels, kFacePixels);
}

void RegEdit::paintEvent(QPaintEvent*) {
    // The control's face: a small registry-cube icon.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().window());
    p.setPen(QPen(Qt::darkBlue, 1));
    const int c[3][2] = {{6, 6}, {20, 6}, {13, 20}};
    const QColor fills[3] = {QColor(0x33, 0x66, 0xcc), QColor(0x33, 0x99, 0x66), QColor(0xcc, 0x66, 0x33)};
    for (int i = 0; i < 3; ++i) p.fillRect(QRect(c[i][0], c[i][1], 13, 13), fills[i]);
    for (int i = 0; i < 3; ++i) p.drawRect(QRect(c[i][0], c[i][1], 13, 13));
}
