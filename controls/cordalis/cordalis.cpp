/*
 * Gives a form one INI value per call, reached through the profile functions with the file,
 * section and key held as properties. ReadIniFile may first save the default through Write and
 * clamps only what it returns; WriteIniFile sends newValue_ through the same Write, so
 * lastWriteOk_ tells of the latest write from either. Setters pass through Assign, which signals
 * real changes, while ReadProperties fills the fields directly and signals nothing.
 */
#include "controls/cordalis/cordalis.h"

#include "common/aboutdialog.h"
#include "common/controlmember.h"
#include "common/olecolor.h"
#include "common/propertybag.h"
#include "common/vbtext.h"
#include "platform/profile/profile.h"

#include <QPainter>
#include <QResizeEvent>

namespace {

// One place goes to the terminator, so a read gives at most 999 characters: a value of 1200 comes
// back as its first 999.
constexpr int kBufferSize = 1000;
// The face is always 480 twips square.
constexpr int kFaceTwips = 480;

// Persisted text properties: key (the member's name) and default.
struct TextProperty {
    const char* key;
    const char* def;
};
constexpr TextProperty kIniFileProp{"IniFile", "C:\\WINDOWS\\WIN.INI"};
constexpr TextProperty kApplicationProp{"Application", "Desktop"};
constexpr TextProperty kParameterProp{"Parameter", "WallPaper"};
// The key is both the name in the property bag and the name sent with propertyChanged; changing it
// would orphan values already stored under it.
constexpr const char* kUseMaxMinKey = "UseMaxMin";
constexpr bool kUseMaxMinDefault = false;
// Members kept at run time only.
constexpr const char* kDefaultValueMember = "DefaultValue";
constexpr const char* kNewValueMember = "NewValue";
constexpr const char* kMinValueMember = "MinValue";
constexpr const char* kMaxValueMember = "MaxValue";

}  // namespace

Cordalis::Cordalis(QWidget* parent)
    : QWidget(parent),
      iniFile_(QString::fromLatin1(kIniFileProp.def)),
      application_(QString::fromLatin1(kApplicationProp.def)),
      parameter_(QString::fromLatin1(kParameterProp.def)),
      defaultValue_(QStringLiteral("(None)")),
      newValue_(QLatin1String("")) {
    const int side = common::TwipsToPixels(kFaceTwips);
    setFixedSize(side, side);
}

// A setter stores the value and announces the member only when the value changes.
template <typename T>
void Cordalis::Assign(T& field, const T& v, const char* member) {
    if (common::StoreChanged(field, v)) emit propertyChanged(QLatin1String(member));
}

void Cordalis::setIniFile(const QString& v) { Assign(iniFile_, v, kIniFileProp.key); }
void Cordalis::setApplication(const QString& v) { Assign(application_, v, kApplicationProp.key); }
void Cordalis::setParameter(const QString& v) { Assign(parameter_, v, kParameterProp.key); }
void Cordalis::setDefaultValue(const QString& v) { Assign(defaultValue_, v, kDefaultValueMember); }
void Cordalis::setNewValue(const QString& v) { Assign(newValue_, v, kNewValueMember); }
void Cordalis::setUseMaxMin(bool v) { Assign(useMaxMin_, v, kUseMaxMinKey); }
void Cordalis::setMinValue(float v) { Assign(minValue_, v, kMinValueMember); }
void Cordalis::setMaxValue(float v) { Assign(maxValue_, v, kMaxValueMember); }

// Keeps the outcome in lastWriteOk_, because ReadIniFile and WriteIniFile return text and drop
// this result.
bool Cordalis::Write(const QString& value) {
    // An empty text is written as an empty value, never taken as the delete form.
    lastWriteOk_ = profile::WritePrivateProfileString(application_, parameter_, value.isNull() ? QLatin1String("") : value,
                                                      iniFile_);
    return lastWriteOk_;
}

QString Cordalis::ReadIniFile() {
    QString text;
    profile::GetPrivateProfileString(application_, parameter_, QLatin1String(""), text, kBufferSize, iniFile_);
    // The fallback above is empty, so a missing key and an empty one look the same here and both
    // take the default.
    if (text.isEmpty() && !defaultValue_.isEmpty()) {
        // Saved before the clamp: with a default of 9 and a range of 0..2 the file gets 9 and the
        // caller 2. A failed save still returns the default.
        Write(defaultValue_);
        text = defaultValue_;
    }
    if (useMaxMin_) text = vb::ClampText(text, minValue_, maxValue_);
    return text;
}

QString Cordalis::WriteIniFile() {
    Write(newValue_);
    return newValue_;
}

void Cordalis::ShowAbout() { common::ShowAbout(QStringLiteral("Cordalis "), 1, 0); }

void Cordalis::ReadProperties(const common::PropertyBag& bag) {
    const auto read = [&bag](const TextProperty& p) {
        return bag.ReadString(QLatin1String(p.key), QString::fromLatin1(p.def));
    };
    iniFile_ = read(kIniFileProp);
    application_ = read(kApplicationProp);
    parameter_ = read(kParameterProp);
    useMaxMin_ = bag.ReadBool(QLatin1String(kUseMaxMinKey), kUseMaxMinDefault);
    // Not persisted: a loaded instance has no default and a 0..0 range.
    defaultValue_ = QLatin1String("");
    newValue_ = QLatin1String("");
    minValue_ = 0;
    maxValue_ = 0;
}

void Cordalis::WriteProperties(common::PropertyBag& bag) const {
    const auto write = [&bag](const TextProperty& p, const QString& v) {
        // The default goes along so that the bag can leave out a value equal to it; ReadProperties
        // must use the same defaults, or an omitted value would load as something else.
        bag.WriteString(QLatin1String(p.key), v, QString::fromLatin1(p.def));
    };
    write(kIniFileProp, iniFile_);
    write(kApplicationProp, application_);
    write(kParameterProp, parameter_);
    bag.WriteBool(QLatin1String(kUseMaxMinKey), useMaxMin_, kUseMaxMinDefault);
}

QSize Cordalis::sizeHint() const {
    const int side = common::TwipsToPixels(kFaceTwips);
    return QSize(side, side);
}

void Cordalis::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const QSize face = sizeHint();
    // The resize brings a second event that already has the face's size, which ends the recursion.
    if (e->size() != face) resize(face);
}

void Cordalis::paintEvent(QPaintEvent*) {
    // The icon: a page with a bracketed section line and value lines.
    QPainter p(this);
    p.fillRect(rect(), common::OleToQColor(common::SysWindowBackground));
    p.setPen(QColor(64, 64, 64));
    p.setBrush(QColor(255, 255, 230));
    // Fixed pixel positions for a face of 32 pixels (480 twips at 15 to the pixel); they do not
    // scale.
    p.drawRect(6, 3, 20, 26);
    p.setPen(QColor(0, 0, 160));
    p.drawText(QRect(8, 4, 16, 9), Qt::AlignCenter, QStringLiteral("[ ]"));
    p.setPen(QColor(96, 96, 96));
    for (int y = 15; y <= 25; y += 5) p.drawLine(9, y, 23, y);
}
