#include "controls/velocor/drivecontrol.h"

#include "controls/velocor/basmorvanelserial.h"

#include "common/controlmember.h"
#include "common/olecolor.h"
#include "common/propertybag.h"
#include "common/clock.h"
#include "common/vberror.h"
#include "common/vbtext.h"
#include "platform/serial/qserialportlink.h"

#include <QPainter>
#include <type_traits>
#include <variant>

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

// ---- members kept in the link state ----

namespace {

using S = basMorvanelSerial::DriveLinkState;
using Field = std::variant<QString S::*, bool S::*, int16_t S::*, float S::*>;

enum class Persist { No, ReadOnly, ReadWrite };

// The members kept in the link state: name (also the store's key), field, default, and how the host's
// store keeps it. Persisted rows are in the store's reading order.
struct Member {
    const char* name;
    Field field;
    const char* text;  // default of a text field
    double number;     // default of any other
    Persist persist;
};

const Member kMembers[] = {
    {"CommPort", &S::CommPort, "0", 0, Persist::ReadWrite},
    {"DriveAddress", &S::DriveAddress, "00", 0, Persist::ReadWrite},
    {"DriveConnected", &S::DriveConnected, nullptr, 0, Persist::ReadWrite},
    {"Parameter", &S::Parameter, "0", 0, Persist::ReadWrite},
    {"RPM", &S::RPM, "0", 0, Persist::ReadWrite},
    {"DriveType", &S::DriveType, nullptr, DriveControl::VLT_5000, Persist::ReadWrite},
    {"MaxRPM", &S::MaxRPM, nullptr, 20000, Persist::ReadWrite},
    {"SpeedRPMdelta", &S::SpeedRPMdelta, nullptr, 5, Persist::ReadWrite},
    {"RotateClockwise", &S::RotateClockwise, nullptr, 1, Persist::ReadWrite},
    // Status flags: read back when present, never written.
    {"TimerOk", &S::TimerOk, nullptr, 0, Persist::ReadOnly},
    {"TorqueOk", &S::TorqueOk, nullptr, 0, Persist::ReadOnly},
    {"VoltageOk", &S::VoltageOk, nullptr, 0, Persist::ReadOnly},
    {"TemperatureOk", &S::TemperatureOk, nullptr, 0, Persist::ReadOnly},
    {"Running", &S::Running, nullptr, 0, Persist::ReadOnly},
    {"BusControl", &S::BusControl, nullptr, 0, Persist::ReadOnly},
    {"AtReference", &S::AtReference, nullptr, 0, Persist::ReadOnly},
    {"Warning", &S::Warning, nullptr, 0, Persist::ReadOnly},
    {"Fault", &S::Fault, nullptr, 0, Persist::ReadOnly},
    {"VLTReady", &S::VLTReady, nullptr, 0, Persist::ReadOnly},
    {"ControlReady", &S::ControlReady, nullptr, 0, Persist::ReadOnly},
    {"FrequencyOk", &S::FrequencyOk, nullptr, 0, Persist::ReadOnly},
    // Stored at run time only.
    {"WriteValue", &S::WriteValue, "", 0, Persist::No},
    {"HighPriorityRequest", &S::HighPriorityRequest, nullptr, 0, Persist::No},
    {"StopDriveRequest", &S::StopDriveRequest, nullptr, 0, Persist::No},
    {"NotResponding", &S::NotResponding, nullptr, 0, Persist::No},
    {"FeedBackOn", &S::FeedbackOn, nullptr, 0, Persist::No},
};

template <typename T>
QString NameOf(T S::*field) {
    for (const Member& m : kMembers)
        if (const auto* f = std::get_if<T S::*>(&m.field); f && *f == field) return QString::fromLatin1(m.name);
    Q_ASSERT_X(false, "NameOf", "a link-state field without a row in kMembers");
    return {};
}

void SetDefault(S& s, const Member& m) {
    std::visit([&](auto f) {
        using T = std::remove_reference_t<decltype(s.*f)>;
        if constexpr (std::is_same_v<T, QString>) s.*f = QString::fromLatin1(m.text);
        else s.*f = static_cast<T>(m.number);
    }, m.field);
}

void ReadMember(S& s, const Member& m, const common::PropertyBag& bag) {
    const QString key = QString::fromLatin1(m.name);
    std::visit([&](auto f) {
        using T = std::remove_reference_t<decltype(s.*f)>;
        if constexpr (std::is_same_v<T, QString>) s.*f = bag.ReadString(key, QString::fromLatin1(m.text));
        else if constexpr (std::is_same_v<T, bool>) s.*f = bag.ReadBool(key, m.number != 0);
        else if constexpr (std::is_same_v<T, int16_t>) s.*f = bag.ReadInt(key, static_cast<int16_t>(m.number));
        else s.*f = bag.ReadSingle(key, static_cast<float>(m.number));
    }, m.field);
}

void WriteMember(const S& s, const Member& m, common::PropertyBag& bag) {
    const QString key = QString::fromLatin1(m.name);
    std::visit([&](auto f) {
        using T = std::remove_cvref_t<decltype(s.*f)>;
        if constexpr (std::is_same_v<T, QString>) bag.WriteString(key, s.*f, QString::fromLatin1(m.text));
        else if constexpr (std::is_same_v<T, bool>) bag.WriteBool(key, s.*f, m.number != 0);
        else if constexpr (std::is_same_v<T, int16_t>) bag.WriteInt(key, s.*f, static_cast<int16_t>(m.number));
        else bag.WriteSingle(key, s.*f, static_cast<float>(m.number));
    }, m.field);
}

}  // namespace

template <typename T, typename V>
void DriveControl::Assign(T S::*field, const V& v) {
    if (common::StoreChanged(LinkState().*field, v)) emit propertyChanged(NameOf(field));
}

void DriveControl::Announce(bool S::*field) { emit propertyChanged(NameOf(field)); }

void DriveControl::InitProperties() {
    for (const Member& m : kMembers)
        if (m.persist != Persist::No) SetDefault(LinkState(), m);
}

void DriveControl::ReadProperties(const common::PropertyBag& bag) {
    for (const Member& m : kMembers)
        if (m.persist != Persist::No) ReadMember(LinkState(), m, bag);
}

void DriveControl::WriteProperties(common::PropertyBag& bag) const {
    for (const Member& m : kMembers)
        if (m.persist == Persist::ReadWrite) WriteMember(LinkState(), m, bag);
}

// ---- gates ----

bool DriveControl::PortReady() const {
    const auto& s = LinkState();
    return s.DriveConnected && vb::Val(s.DriveAddress) > 0 && vb::Val(s.CommPort) > 0;
}

QString DriveControl::Gated(bool& busyFlag, const QString& parameter, const std::function<QString()>& exchange) {
    const auto& s = LinkState();
    refusal_ = -1;
    if (s.HighPriorityRequest || s.StopHeld()) return {};
    QString reply;
    {
        BusyFlag busy(busyFlag);
        if (!PortReady()) return {};
        reply = exchange();
        refusal_ = basMorvanelSerial::LastRefusal();
    }
    if (reply == basMorvanelSerial::kNoResponse) return {};
    // Announced once the line and the busy flags are free: the host may exchange again at once.
    const double number = vb::RoundHalfEven(vb::Val(parameter));
    if (number == kMaximumReference) emit maximumReferenceReplied(reply);
    if (number == kConfiguration) emit configurationReplied(reply);
    return reply;
}

QString DriveControl::ReadText(const QString& parameter) {
    return Gated(LinkState().ReadBusy, parameter, [&] {
        // A line held by another exchange sends nothing: that is no silence of the drive.
        if (basMorvanelSerial::ExchangeInProgress() || LinkState().WriteBusy) return basMorvanelSerial::kNoResponse;
        QString reply;
        try {
            reply = basMorvanelSerial::ReadDriveParameter(*serialPort_, parameter, true);
        } catch (const common::VbError&) {
            NoteReply(parameter, false);
            throw;
        }
        NoteReply(parameter, reply != basMorvanelSerial::kNoResponse);
        return reply;
    });
}

void DriveControl::NoteReply(const QString& parameter, bool answered) {
    auto& s = LinkState();
    const qint64 now = common::TickCount();
    const bool read = !parameter.isEmpty();
    if (!answered) {
        s.LastSilenceTick = now;
        if (!read) s.LastControlSilenceTick = now;
        else if (s.ReadsSilentSince < 0) s.ReadsSilentSince = now;
        return;
    }
    s.LastAnswerTick = now;
    if (!read) {
        s.LastControlAnswerTick = now;
        return;
    }
    s.ReadsSilentSince = -1;
    s.AnsweredTick[static_cast<int>(vb::RoundHalfEven(vb::Val(parameter)))] = now;
}

bool DriveControl::AnswersWithoutValues() const {
    const auto& s = LinkState();
    // Reads unanswered, yet the control telegram sent last since they went so was answered.
    return s.ReadsSilentSince >= 0 && s.LastControlAnswerTick >= s.ReadsSilentSince &&
           s.LastControlAnswerTick > s.LastControlSilenceTick;
}

bool DriveControl::DriveSilent() const {
    const auto& s = LinkState();
    return s.LastSilenceTick > s.LastAnswerTick && !AnswersWithoutValues();
}

qint64 DriveControl::AnsweredTick(int parameter) const {
    const auto& ticks = LinkState().AnsweredTick;
    const auto it = ticks.find(parameter);
    return it == ticks.end() ? -1 : it->second;
}

QString DriveControl::WriteText(const QString& parameter, const QString& value) {
    return Gated(LinkState().WriteBusy, parameter,
                 [&] { return basMorvanelSerial::WriteDriveParameter(*serialPort_, parameter, value); });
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
    speedAnswered_ = false;
    if (s.StopHeld()) return {};
    if (PortReady()) {
        s.Stopped = false;
        const bool lineFree = !basMorvanelSerial::ExchangeInProgress();
        speedAnswered_ = basMorvanelSerial::SendSpeedCommand(*serialPort_, s.RPM) != basMorvanelSerial::kNoResponse;
        if (lineFree) NoteReply(QString(), speedAnswered_);
    }
    return {};
}

void DriveControl::ReadDriveStatus() { ReadText(QStringLiteral("512")); }

bool DriveControl::PollStatus() {
    const auto& s = LinkState();
    // A stop holds the line until the drive confirmed it.
    if (s.HighPriorityRequest || (s.StopHeld() && !s.Stopped) || s.ReadBusy || s.WriteBusy || !PortReady()) return false;
    if (basMorvanelSerial::ExchangeInProgress()) return false;
    bool answered = false;
    try {
        answered = basMorvanelSerial::SendStatusPoll(*serialPort_);
    } catch (const common::VbError&) {
        answered = false;
    }
    NoteReply(QString(), answered);
    return answered;
}

void DriveControl::SetPromptReplies(bool on) { basMorvanelSerial::SetPromptReplies(on); }

bool DriveControl::OpenSerialPort() {
    const auto& s = LinkState();
    if (!(vb::Val(s.CommPort) > 0) || !s.DriveConnected) return false;
    // A close still waiting for a stop pass was asked before this open: it is void. The same port
    // already open (as it stays for the pass) is kept as it is, never closed by a second open.
    closeAfterStop_ = false;
    if (serialPort_->PortOpen() && serialPort_->CommPort() == vb::CIntText(s.CommPort)) return true;
    return basMorvanelSerial::OpenPort(*serialPort_, s.CommPort) == 0;
}

bool DriveControl::CloseSerialPort() {
    // A stop waiting for the line, or under way, goes out first: the port closes right after it.
    if (stopPending_ || stopPassRunning_) {
        closeAfterStop_ = true;
        return true;
    }
    basMorvanelSerial::ClosePort(*serialPort_);
    return true;
}

void DriveControl::ReleaseLine() {
    stopPending_ = false;
    stopPassRunning_ = false;
    closeAfterStop_ = false;
    basMorvanelSerial::ReleaseLine();
}

// ---- readings ----

void DriveControl::RefreshMeasuredRPM() {
    const QString r = ReadText(QStringLiteral("517"));
    if (!r.isEmpty()) LinkState().MeasuredRPM = vb::CLng(vb::Val(r));
}

int DriveControl::ReadRPMNow() {
    auto& s = LinkState();
    const QString r = ReadText(QStringLiteral("517"));
    if (!r.isEmpty()) {
        s.MeasuredRPM = vb::CLng(vb::Val(r));
        s.RunningRPM = s.MeasuredRPM;
    }
    return s.MeasuredRPM;
}

int DriveControl::MeasuredRPM() const { return LinkState().MeasuredRPM; }

float DriveControl::MotorAmps() {
    const QString r = ReadText(QStringLiteral("520"));
    if (!r.isEmpty()) LinkState().LastMotorAmps = static_cast<float>(vb::Val(r));
    return LinkState().LastMotorAmps;
}

float DriveControl::HorsePower() {
    const QString r = ReadText(QStringLiteral("523"));
    if (!r.isEmpty()) LinkState().LastHorsePower = static_cast<float>(vb::Val(r));
    return LinkState().LastHorsePower;
}

float DriveControl::Voltage() {
    const QString r = ReadText(QStringLiteral("524"));
    if (!r.isEmpty()) LinkState().LastVoltage = static_cast<float>(vb::Val(r));
    return LinkState().LastVoltage;
}

float DriveControl::HeatSinkTemp() {
    const QString r = ReadText(QStringLiteral("537"));
    if (!r.isEmpty()) LinkState().LastHeatSinkTemp = static_cast<float>(vb::Val(r)) * 1.8f + 32.0f;
    return LinkState().LastHeatSinkTemp;
}

// ---- stored members ----

QString DriveControl::CommPort() const { return LinkState().CommPort; }
void DriveControl::setCommPort(const QString& v) { Assign(&S::CommPort, v); }
QString DriveControl::DriveAddress() const { return LinkState().DriveAddress; }
void DriveControl::setDriveAddress(const QString& v) { Assign(&S::DriveAddress, v); }
bool DriveControl::DriveConnected() const { return LinkState().DriveConnected; }
void DriveControl::setDriveConnected(bool v) { Assign(&S::DriveConnected, v); }
QString DriveControl::Value() const { return LinkState().Value; }
QString DriveControl::ReturnWriteValue() const { return LinkState().ReturnWriteValue; }
QString DriveControl::RPM() const { return LinkState().RPM; }
void DriveControl::setRPM(const QString& v) { Assign(&S::RPM, v); }
DriveControl::DriveType DriveControl::driveType() const { return static_cast<DriveType>(LinkState().DriveType); }
void DriveControl::setDriveType(DriveType v) { Assign(&S::DriveType, static_cast<int16_t>(v)); }
bool DriveControl::Stopped() const { return LinkState().Stopped; }
QString DriveControl::WriteValue() const { return LinkState().WriteValue; }
void DriveControl::setWriteValue(const QString& v) { Assign(&S::WriteValue, v); }
QString DriveControl::Parameter() const { return LinkState().Parameter; }
void DriveControl::setParameter(const QString& v) { Assign(&S::Parameter, v); }
bool DriveControl::RotateClockwise() const { return LinkState().RotateClockwise; }
void DriveControl::setRotateClockwise(bool v) { Assign(&S::RotateClockwise, v); }
void DriveControl::setAtReference(bool v) { Assign(&S::AtReference, v); }
short DriveControl::MaxRPM() const { return LinkState().MaxRPM; }
void DriveControl::setMaxRPM(short v) { Assign(&S::MaxRPM, static_cast<int16_t>(v)); }
float DriveControl::SpeedRPMdelta() const { return LinkState().SpeedRPMdelta; }
void DriveControl::setSpeedRPMdelta(float v) { Assign(&S::SpeedRPMdelta, v); }
bool DriveControl::HighPriorityRequest() const { return LinkState().HighPriorityRequest; }
void DriveControl::setHighPriorityRequest(bool v) { Assign(&S::HighPriorityRequest, v); }
bool DriveControl::StopDriveRequest() const { return LinkState().StopDriveRequest; }
void DriveControl::setStopDriveRequest(bool v) { Assign(&S::StopDriveRequest, v); }
bool DriveControl::StopHoldsLine() const { return LinkState().StopHeld(); }
void DriveControl::SetStopHoldsLine(std::function<bool()> holds) { LinkState().HostStopHoldsLine = std::move(holds); }
bool DriveControl::NotResponding() const { return LinkState().NotResponding; }
void DriveControl::setNotResponding(bool v) { Assign(&S::NotResponding, v); }
bool DriveControl::WriteVerified() const { return LinkState().WriteVerified; }
bool DriveControl::DriveReady() const { return !LinkState().ReadBusy && !LinkState().WriteBusy; }

// ---- status flags ----

bool DriveControl::TimerOk() const { return LinkState().TimerOk; }
bool DriveControl::TorqueOk() const { return LinkState().TorqueOk; }
bool DriveControl::VoltageOk() const { return LinkState().VoltageOk; }
bool DriveControl::TemperatureOk() const { return LinkState().TemperatureOk; }
bool DriveControl::BusControl() const { return LinkState().BusControl; }
float DriveControl::Frequency() const { return LinkState().Frequency; }
bool DriveControl::Warning() const { return LinkState().Warning; }
bool DriveControl::Fault() const { return LinkState().Fault; }
bool DriveControl::VLTReady() const { return LinkState().VLTReady; }
bool DriveControl::ControlReady() const { return LinkState().ControlReady; }
bool DriveControl::FrequencyOk() const { return LinkState().FrequencyOk; }
