#include "controls/velocor/drivecontrol.h"

#include "controls/velocor/basmorvanelserial.h"

#include "common/olecolor.h"
#include "common/propertybag.h"
#include "common/vbtext.h"
#include "platform/serial/qserialportlink.h"

#include <QPainter>

using basMorvanelSerial::LinkState;

namespace {

DriveControl::LinkFactory& Factory() {
    static DriveControl::LinkFactory f;
    return f;
}

// Sets a busy flag for the extent of one gated exchange and puts back what it was, also when the
// line raises, so DriveReady cannot stay false.
class BusyFlag {
public:
    explicit BusyFlag(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
    ~BusyFlag() { flag_ = before_; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    bool& flag_;
    bool before_;
};

constexpr int kSizeTwips = 500;

}  // namespace

void DriveControl::SetLinkFactory(LinkFactory factory) { Factory() = std::move(factory); }

DriveControl::DriveControl(QWidget* parent) : QWidget(parent) {
    serialPort_ = Factory() ? Factory()() : std::make_shared<serial::QSerialPortLink>();
    const int px = common::TwipsToPixels(kSizeTwips);
    setFixedSize(px, px);
    tmrStopDrive_.setInterval(100);
    connect(&tmrStopDrive_, &QTimer::timeout, this, &DriveControl::tmrStopDrive_Timer);
}

DriveControl::~DriveControl() = default;

void DriveControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), common::OleToQColor(0x8000000F));
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("FC"));
}

// ---- persisted properties ----

void DriveControl::InitProperties() {
    auto& s = LinkState();
    s.CommPort = QStringLiteral("0");
    s.DriveAddress = QStringLiteral("00");
    s.DriveConnected = false;
    s.Parameter = QStringLiteral("0");
    s.RPM = QStringLiteral("0");
    s.RotateClockwise = true;
    s.DriveType = VLT_5000;
    s.SpeedRPMdelta = 5;
    s.MaxRPM = 20000;
    s.TimerOk = s.TorqueOk = s.VoltageOk = s.TemperatureOk = s.Running = s.BusControl = s.AtReference = s.Warning =
        s.Fault = s.VLTReady = s.ControlReady = s.FrequencyOk = false;
}

void DriveControl::ReadProperties(const common::PropertyBag& bag) {
    auto& s = LinkState();
    s.CommPort = bag.ReadString(QStringLiteral("CommPort"), QStringLiteral("0"));
    s.DriveAddress = bag.ReadString(QStringLiteral("DriveAddress"), QStringLiteral("00"));
    s.DriveConnected = bag.ReadBool(QStringLiteral("DriveConnected"), false);
    s.Parameter = bag.ReadString(QStringLiteral("Parameter"), QStringLiteral("0"));
    s.RPM = bag.ReadString(QStringLiteral("RPM"), QStringLiteral("0"));
    s.DriveType = bag.ReadInt(QStringLiteral("DriveType"), 1);
    s.MaxRPM = bag.ReadInt(QStringLiteral("MaxRPM"), 20000);
    s.SpeedRPMdelta = bag.ReadSingle(QStringLiteral("SpeedRPMdelta"), 5);
    s.RotateClockwise = bag.ReadBool(QStringLiteral("RotateClockwise"), true);
    struct FlagKey {
        const char* key;
        bool basMorvanelSerial::DriveLinkState::*field;
    };
    using S = basMorvanelSerial::DriveLinkState;
    static const FlagKey kFlags[] = {
        {"TimerOk", &S::TimerOk},     {"TorqueOk", &S::TorqueOk},       {"VoltageOk", &S::VoltageOk},
        {"TemperatureOk", &S::TemperatureOk}, {"Running", &S::Running}, {"BusControl", &S::BusControl},
        {"AtReference", &S::AtReference}, {"Warning", &S::Warning},     {"Fault", &S::Fault},
        {"VLTReady", &S::VLTReady},   {"ControlReady", &S::ControlReady}, {"FrequencyOk", &S::FrequencyOk},
    };
    for (const FlagKey& f : kFlags) s.*f.field = bag.ReadBool(QString::fromLatin1(f.key), false);
}

void DriveControl::WriteProperties(common::PropertyBag& bag) const {
    const auto& s = LinkState();
    bag.WriteString(QStringLiteral("CommPort"), s.CommPort, QStringLiteral("0"));
    bag.WriteString(QStringLiteral("DriveAddress"), s.DriveAddress, QStringLiteral("00"));
    bag.WriteBool(QStringLiteral("DriveConnected"), s.DriveConnected, false);
    bag.WriteString(QStringLiteral("Parameter"), s.Parameter, QStringLiteral("0"));
    bag.WriteString(QStringLiteral("RPM"), s.RPM, QStringLiteral("0"));
    bag.WriteInt(QStringLiteral("DriveType"), s.DriveType, 1);
    bag.WriteInt(QStringLiteral("MaxRPM"), s.MaxRPM, 20000);
    bag.WriteSingle(QStringLiteral("SpeedRPMdelta"), s.SpeedRPMdelta, 5);
    bag.WriteBool(QStringLiteral("RotateClockwise"), s.RotateClockwise, true);
}

// ---- gates ----

bool DriveControl::PortReady() const {
    const auto& s = LinkState();
    return s.DriveConnected && vb::Val(s.DriveAddress) > 0 && vb::Val(s.CommPort) > 0;
}

void DriveControl::Store(const QString& member) { emit propertyChanged(member); }

QString DriveControl::ReadText(const QString& parameter) {
    auto& s = LinkState();
    if (s.HighPriorityRequest || s.StopDriveRequest) return {};
    BusyFlag busy(s.ReadBusy);
    if (!PortReady()) return {};
    const QString reply = basMorvanelSerial::ReadDriveParameter(*serialPort_, parameter);
    return reply == basMorvanelSerial::kNoResponse ? QString() : reply;
}

QString DriveControl::WriteText(const QString& parameter, const QString& value) {
    auto& s = LinkState();
    if (s.HighPriorityRequest || s.StopDriveRequest) return {};
    BusyFlag busy(s.WriteBusy);
    if (!PortReady()) return {};
    const QString reply = basMorvanelSerial::WriteDriveParameter(*serialPort_, parameter, value);
    return reply == basMorvanelSerial::kNoResponse ? QString() : reply;
}

QVariant DriveControl::ReadDrive(QString& sParameter) { return ReadText(sParameter); }

QVariant DriveControl::WriteDrive(QString& sParameter, QString& sWriteValue) {
    return WriteText(sParameter, sWriteValue);
}

QString DriveControl::ReadParameter() {
    const QString r = ReadText(LinkState().Parameter);
    if (!r.isEmpty()) LinkState().Value = r;
    return r;
}

QString DriveControl::WriteParameter() {
    auto& s = LinkState();
    s.ReturnWriteValue = WriteText(s.Parameter, s.WriteValue);
    return {};
}

QString DriveControl::ChangeRPM() {
    auto& s = LinkState();
    if (s.StopDriveRequest) return {};
    if (PortReady()) {
        s.Stopped = false;
        basMorvanelSerial::SendSpeedCommand(*serialPort_, s.RPM);
    }
    return {};
}

void DriveControl::ReadDriveStatus() { ReadText(QStringLiteral("512")); }

bool DriveControl::OpenSerialPort() {
    const auto& s = LinkState();
    if (!(vb::Val(s.CommPort) > 0) || !s.DriveConnected) return false;
    return basMorvanelSerial::OpenPort(*serialPort_, s.CommPort) == 0;
}

bool DriveControl::CloseSerialPort() {
    basMorvanelSerial::ClosePort(*serialPort_);
    return true;
}

// ---- readings ----

void DriveControl::GetCurrentRPM() {
    const QString r = ReadText(QStringLiteral("517"));
    if (!r.isEmpty()) LinkState().MeasuredRPM = vb::CLng(vb::Val(r));
}

int DriveControl::currentRPM() {
    auto& s = LinkState();
    const QString r = ReadText(QStringLiteral("517"));
    if (!r.isEmpty()) {
        s.MeasuredRPM = vb::CLng(vb::Val(r));
        s.RunningRPM = s.MeasuredRPM;
    }
    return s.MeasuredRPM;
}

float DriveControl::current() {
    const QString r = ReadText(QStringLiteral("520"));
    if (!r.isEmpty()) LinkState().LastCurrent = static_cast<float>(vb::Val(r));
    return LinkState().LastCurrent;
}

float DriveControl::horsePower() {
    const QString r = ReadText(QStringLiteral("523"));
    if (!r.isEmpty()) LinkState().LastHorsePower = static_cast<float>(vb::Val(r));
    return LinkState().LastHorsePower;
}

float DriveControl::voltage() {
    const QString r = ReadText(QStringLiteral("524"));
    if (!r.isEmpty()) LinkState().LastVoltage = static_cast<float>(vb::Val(r));
    return LinkState().LastVoltage;
}

float DriveControl::heatSinkTemp() {
    const QString r = ReadText(QStringLiteral("537"));
    if (!r.isEmpty()) LinkState().LastHeatSinkTemp = static_cast<float>(vb::Val(r)) * 1.8f + 32.0f;
    return LinkState().LastHeatSinkTemp;
}

// ---- stored members ----

QString DriveControl::commPort() const { return LinkState().CommPort; }
void DriveControl::setCommPort(const QString& v) { LinkState().CommPort = v; Store(QStringLiteral("CommPort")); }
QString DriveControl::driveAddress() const { return LinkState().DriveAddress; }
void DriveControl::setDriveAddress(const QString& v) { LinkState().DriveAddress = v; Store(QStringLiteral("DriveAddress")); }
bool DriveControl::driveConnected() const { return LinkState().DriveConnected; }
void DriveControl::setDriveConnected(bool v) { LinkState().DriveConnected = v; Store(QStringLiteral("DriveConnected")); }
QString DriveControl::value() const { return LinkState().Value; }
QString DriveControl::returnWriteValue() const { return LinkState().ReturnWriteValue; }
QString DriveControl::rpm() const { return LinkState().RPM; }
void DriveControl::setRPM(const QString& v) { LinkState().RPM = v; Store(QStringLiteral("RPM")); }
DriveControl::DriveType DriveControl::driveType() const { return static_cast<DriveType>(LinkState().DriveType); }
void DriveControl::setDriveType(DriveType v) { LinkState().DriveType = static_cast<int16_t>(v); Store(QStringLiteral("DriveType")); }
bool DriveControl::stopped() const { return LinkState().Stopped; }
QString DriveControl::writeValue() const { return LinkState().WriteValue; }
void DriveControl::setWriteValue(const QString& v) { LinkState().WriteValue = v; Store(QStringLiteral("WriteValue")); }
QString DriveControl::parameter() const { return LinkState().Parameter; }
void DriveControl::setParameter(const QString& v) { LinkState().Parameter = v; Store(QStringLiteral("Parameter")); }
bool DriveControl::rotateClockwise() const { return LinkState().RotateClockwise; }
void DriveControl::setRotateClockwise(bool v) { LinkState().RotateClockwise = v; Store(QStringLiteral("RotateClockwise")); }
void DriveControl::setAtReference(bool v) { LinkState().AtReference = v; Store(QStringLiteral("AtReference")); }
short DriveControl::maxRPM() const { return LinkState().MaxRPM; }
void DriveControl::setMaxRPM(short v) { LinkState().MaxRPM = v; Store(QStringLiteral("MaxRPM")); }
float DriveControl::speedRPMdelta() const { return LinkState().SpeedRPMdelta; }
void DriveControl::setSpeedRPMdelta(float v) { LinkState().SpeedRPMdelta = v; Store(QStringLiteral("SpeedRPMdelta")); }
bool DriveControl::highPriorityRequest() const { return LinkState().HighPriorityRequest; }
void DriveControl::setHighPriorityRequest(bool v) { LinkState().HighPriorityRequest = v; Store(QStringLiteral("HighPriorityRequest")); }
bool DriveControl::stopDriveRequest() const { return LinkState().StopDriveRequest; }
void DriveControl::setStopDriveRequest(bool v) { LinkState().StopDriveRequest = v; Store(QStringLiteral("StopDriveRequest")); }
bool DriveControl::notResponding() const { return LinkState().NotResponding; }
void DriveControl::setNotResponding(bool v) { LinkState().NotResponding = v; Store(QStringLiteral("NotResponding")); }
bool DriveControl::writeVerified() const { return LinkState().WriteVerified; }
bool DriveControl::driveReady() const { return !LinkState().ReadBusy && !LinkState().WriteBusy; }

// ---- status flags ----

bool DriveControl::timerOk() const { return LinkState().TimerOk; }
bool DriveControl::torqueOk() const { return LinkState().TorqueOk; }
bool DriveControl::voltageOk() const { return LinkState().VoltageOk; }
bool DriveControl::temperatureOk() const { return LinkState().TemperatureOk; }
bool DriveControl::busControl() const { return LinkState().BusControl; }
float DriveControl::frequency() const { return LinkState().Frequency; }
bool DriveControl::warning() const { return LinkState().Warning; }
bool DriveControl::fault() const { return LinkState().Fault; }
bool DriveControl::vltReady() const { return LinkState().VLTReady; }
bool DriveControl::controlReady() const { return LinkState().ControlReady; }
bool DriveControl::frequencyOk() const { return LinkState().FrequencyOk; }
