/*
 * Builds each display element's look from its ControlInfo record: captions, limits, colours,
 * fonts, tool tips and picture files. The Setup functions copy record fields into an element the
 * caller supplies; gauges, read-outs, bars and values also get the same low/alarm/high tool tip.
 * Pictures go another way: a colour from the record is looked up in the ScreenEnv palette, and its
 * slot number becomes part of a bitmap's file name. The palette must therefore be filled before a
 * picture is asked for, or lamps and push buttons get the kind's text in place of a path.
 */
#include "screens/itemsetup.h"

#include "common/olecolor.h"
#include "common/paths.h"
#include "controls/plotvane/graph.h"
#include "platform/display/car.h"
#include "platform/display/gtprogress.h"
#include "platform/display/numled.h"

#include <QLabel>

namespace screens {

using records::ControlInfo;
using records::ControlKind;

ScreenEnv DefaultPaletteEnv(const QString& appPath) {
    ScreenEnv env;
    env.appPath = appPath;
    // The order matters: a colour's slot, counted from 1, is the number in its picture's file
    // name. 255 stands second, so a PilotLight of that colour gets Lt2.bmp.
    const int32_t colours[] = {128,     255,      32896,   65535,    32768,    65280,    8421376,
                               16776960, 8388608, 16711680, 8388736, 16711935, 16777215, 8421504};
    for (int i = 0; i < 14; ++i) env.colorPalette[static_cast<size_t>(i + 1)] = colours[i];
    env.numberColors = 14;
    return env;
}

QString ValueToolTip(const ControlInfo& r) {
    return QStringLiteral("Low Value: %1 Low Alarm: %2 High Alarm: %3 High Value: %4")
        .arg(r.LowValue)
        .arg(r.LowAlarm)
        .arg(r.HighAlarm)
        .arg(r.HighValue);
}

QString SignalToolTipName(int signal) {
    static const char* const kNames[] = {"Cycle Position",    "Test Position", "Drive: Actual RPM",
                                         "Drive: Current",    "Drive: Horse Power", "Drive: Voltage",
                                         "Drive: HeatSink Temp.", "Test: Commanded RPM", "Total Number Cycles"};
    // Signals 8 to 16 index the name table from 0, so 10 gives "Drive: Actual RPM". A signal
    // outside 0 to 16 gives an empty string, which ConfigToolTip reads as no prefix.
    if (signal >= 0 && signal <= 7) return QStringLiteral("Channel: %1").arg(signal);
    if (signal >= 8 && signal <= 16) return QLatin1String(kNames[signal - 8]);
    return QString();
}

QString ConfigToolTip(const ControlInfo& r) {
    const ControlKind kind = records::KindOf(r);
    const QString values = QStringLiteral("Low Value: %1 - Low Alarm: %2 - High Alarm: %3 - High Value: %4")
                               .arg(r.LowValue)
                               .arg(r.LowAlarm)
                               .arg(r.HighAlarm)
                               .arg(r.HighValue);
    if (records::IsPilotLight(kind)) {
        // A pilot light's channels start at signal 6, so signal 8 reads "Channel: 2". Below 6 the
        // tip is a bare "0", without the limits.
        if (r.Signal < 6) return QStringLiteral("0");
        return QStringLiteral("Channel: %1 - ").arg(r.Signal - 6) + values;
    }
    switch (kind) {
    case ControlKind::Car: case ControlKind::LED: case ControlKind::LCD: case ControlKind::Prog1:
    case ControlKind::Prog2: case ControlKind::Prog3: case ControlKind::Text: {
        const QString name = SignalToolTipName(r.Signal);
        return (name.isEmpty() ? QString() : name + QStringLiteral(" - ")) + values;
    }
    default:
        return QString();
    }
}

// Returns the up and down pictures. A push button's are looked up by ButtonColor and OnColor, each
// put in turn into a copy's NormalColor, since colour state 0 reads that field. With the default
// palette, ButtonColor 255 gives pb2u.bmp and OnColor 65280 gives pb6d.bmp.
std::pair<QString, QString> ItemPictures(const ControlInfo& r, const ScreenEnv& env) {
    std::pair<QString, QString> pictures{GetPictureFileName(r, 0, true, env), r.PictureState2.Trimmed()};
    if (records::KindOf(r) != ControlKind::PushButton) return pictures;
    // GetPictureFileName answers with this same text when a button's colour is not in the palette;
    // the picture set above then stays.
    const QString none = r.ChildType.Trimmed();
    ControlInfo c = r;
    c.NormalColor = r.ButtonColor;
    if (QString up = GetPictureFileName(c, 0, true, env); up != none) pictures.first = up;
    c.NormalColor = r.OnColor;
    if (QString down = GetPictureFileName(c, 0, false, env); down != none) pictures.second = down;
    return pictures;
}

QString ImagePath(const ScreenEnv& env, const QString& fileName) {
    return common::ResolvePath(env.appPath, QStringLiteral("\\images\\") + fileName);
}

// Only push buttons heed buttonUp, and a Toggle has one picture whatever its colour. Kinds without
// pictures, and colours missing from the palette, get the trimmed ChildType back, so callers must
// be ready for a result that is no path.
QString GetPictureFileName(const ControlInfo& r, int colourState, bool buttonUp, const ScreenEnv& env) {
    int32_t colour = 0xFFFFFF;
    switch (colourState) {
    case 0: colour = r.NormalColor; break;
    case 1: colour = r.LowAlarmColor; break;
    case 2: colour = r.HighAlarmColor; break;
    case 3: colour = r.NormalColorOff; break;
    case 4: colour = r.LowAlarmColorOff; break;
    case 5: colour = r.HighAlarmColorOff; break;
    default: break;
    }
    const ControlKind kind = records::KindOf(r);
    const QString kindText = r.ChildType.Trimmed();
    if (kind == ControlKind::Toggle) return ImagePath(env, QStringLiteral("Togglel.bmp"));
    if (!records::IsPilotLight(kind) && kind != ControlKind::PushButton) return kindText;
    int n = 0;
    // Slot 0 is skipped so that n == 0 can mean no match. The size check keeps a numberColors
    // larger than the array from reading past its end, and the first of two equal colours wins.
    for (int i = 1; i <= env.numberColors && i < static_cast<int>(env.colorPalette.size()); ++i) {
        if (env.colorPalette[static_cast<size_t>(i)] == colour) {
            n = i;
            break;
        }
    }
    if (n == 0) return kindText;
    switch (kind) {
    case ControlKind::PilotLight: return ImagePath(env, QStringLiteral("Lt%1.bmp").arg(n));
    case ControlKind::PilotLightSql: return ImagePath(env, QStringLiteral("SqLt%1.bmp").arg(n));
    case ControlKind::PilotLight3D: return ImagePath(env, QStringLiteral("Pl%1.bmp").arg(n));
    default: return ImagePath(env, QStringLiteral("pb%1%2").arg(n).arg(buttonUp ? "u.bmp" : "d.bmp"));
    }
}

// A minus sign takes a digit place too: 2500 needs 4, -50 needs 3.
int ReadoutDigits(int32_t highValue) { return static_cast<int>(QString::number(highValue).size()); }

void SetupCarProperties(display::Car& car, const ControlInfo& r) {
    car.setGaugeType(r.GaugeType);
    car.setShowWarning(r.ShowWarning);
    car.setShowDanger(r.ShowDanger);
    car.setCaptionIndex(0);
    car.setCaption(r.Description.Trimmed());
    car.setCaptionIndex(1);
    car.setCaption(r.Unit.Trimmed());
    car.setScaleMin(r.LowValue);
    // Gauge type 0 warns at the low alarm and signals danger at the high one; other types swap
    // both limits and their colours. With alarms 70 and 90, type 0 has warning 70 and danger 90,
    // the others warning 90 and danger 70.
    const bool rising = r.GaugeType == 0;
    car.setWarningLimit(rising ? r.LowAlarm : r.HighAlarm);
    car.setDangerLimit(rising ? r.HighAlarm : r.LowAlarm);
    car.setWarningColor(static_cast<uint32_t>(rising ? r.NormalColor : r.HighAlarmColor));
    car.setDangerColor(static_cast<uint32_t>(rising ? r.HighAlarmColor : r.NormalColor));
    car.setScaleMax(r.HighValue);
    car.setTickStep(r.Delta);
    car.setBackColor(static_cast<uint32_t>(r.BackColor));
    car.setToolTip(ValueToolTip(r));
}

void SetupLCDProperties(display::NumLED& led, const ControlInfo& r) {
    led.setOnColor(static_cast<uint32_t>(r.NormalColor));
    led.setBackColor(static_cast<uint32_t>(r.BackColor));
    led.setValue(0);
    led.setDigits(ReadoutDigits(r.HighValue));
    led.setToolTip(ValueToolTip(r));
}

void SetupProgProperties(display::GTProgress& bar, const ControlInfo& r) {
    bar.setBackColor(static_cast<uint32_t>(r.BackColor));
    bar.setFloodColor(static_cast<uint32_t>(r.NormalColor));
    bar.setOrientation(r.Orientation);
    bar.setStyle(r.Style);
    bar.setAppearance(r.Appearance);
    bar.setMax(static_cast<float>(r.HighValue));
    bar.setMin(static_cast<float>(r.LowValue));
    bar.setOrientation(r.Orientation);
    bar.setValue(0);
    bar.setCaption(QString());
    bar.setToolTip(ValueToolTip(r));
}

void ApplyLabelLook(QLabel& label, uint32_t foreColor, uint32_t backColor, const ControlInfo& r) {
    QPalette pal = label.palette();
    pal.setColor(QPalette::WindowText, common::OleToQColor(foreColor));
    pal.setColor(QPalette::Window, common::OleToQColor(backColor));
    label.setPalette(pal);
    // Without this a plain QLabel does not paint its Window colour, and the back colour would not
    // show.
    label.setAutoFillBackground(true);
    label.setProperty("ForeColor", foreColor);
    label.setProperty("BackColor", backColor);
    QFont font(r.FontName.Trimmed());
    // QFont accepts only sizes above zero, so a record without one keeps the font's default size.
    if (r.FontSize > 0) font.setPointSizeF(r.FontSize);
    font.setBold(r.FontBold);
    font.setItalic(r.FontItalic);
    label.setFont(font);
}

void SetupTextProperties(QLabel& label, const ControlInfo& r) {
    label.setText(QStringLiteral("0"));
    ApplyLabelLook(label, static_cast<uint32_t>(r.NormalColor), static_cast<uint32_t>(r.BackColor), r);
    if (r.Signal == 16) label.setText(QStringLiteral("000:00:00"));
    label.setToolTip(ValueToolTip(r));
}

void SetupLabelProperties(QLabel& label, const ControlInfo& r) {
    label.setText(r.Description.Raw());
    ApplyLabelLook(label, static_cast<uint32_t>(r.ForeColor), static_cast<uint32_t>(r.BackColor), r);
}

void SetupRPMGraphProperties(Graph& g, const ControlInfo& r, const ScreenEnv& env) {
    g.setDataSetNumber(1);
    g.setBackColor(static_cast<uint32_t>(r.BackColor));
    g.setAppearance(r.Appearance);
    g.setStyle(r.Style);
    g.setNumDataPoints(env.numberOfSteps);
    // The count is read back from the graph, so the X scale and the loop below follow what it
    // holds, not what was asked for.
    const int p = g.NumDataPoints();
    g.setNumDataSets(r.NumDataSets);
    g.setDataRevColor(static_cast<uint32_t>(r.DataRevColor));
    g.setDataSetColor(static_cast<uint32_t>(r.DataSetColor(1)));
    g.setDataSetLineWidth(r.DataSetLineWidth(1));
    g.setDataSetLineStyle(r.DataSetLineStyle(1));
    g.setDataSetStyle(r.DataSetStyle(1));
    g.setDrawXGrid(r.DrawXGrid);
    g.setDrawYGrid(r.DrawYGrid);
    g.setNumXGridLines(r.NumXGridLines);
    g.setNumYGridLines(r.NumYGridLines);
    g.setXGridColor(static_cast<uint32_t>(r.XGridColor));
    g.setYGridColor(static_cast<uint32_t>(r.YGridColor));
    g.setYmin(static_cast<float>(r.YMin));
    g.setXmin(static_cast<float>(r.XMin));
    g.setYmax(static_cast<float>(r.YMax));
    g.setXmax(static_cast<float>(p));
    g.setLoopGraph(env.numberOfCycles > 1);
    // Each point must be selected before its values are set. X is the step's number and Y its RPM,
    // so three steps fill x = 1, 2, 3 on a scale ending at 3; drawing waits until all are in.
    for (int i = 1; i <= p; ++i) {
        g.setDataPointNumber(i);
        g.setXValue(static_cast<float>(i));
        g.setYValue(env.StepRPM(i));
    }
    g.setDataPointsToDisplay(p);
    g.DrawGraph();
}

}  // namespace screens
