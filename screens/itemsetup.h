#pragma once
// Applying an item record's settings to its display element, kind by kind, the picture names of
// lights and buttons, and the items' tooltips.
#include "screens/screenenv.h"
#include "records/controlinfo.h"

#include <QString>

#include <utility>

class Graph;
class QLabel;
namespace display {
class Car;
class NumLED;
class GTProgress;
}  // namespace display

namespace screens {

// "Low Value: 0 Low Alarm: 10 High Alarm: 90 High Value: 100".
QString ValueToolTip(const records::ControlInfo& r);
// The tooltip the test pages give an item: "Channel: 3 - Low Value: 0 - Low Alarm: ..."; "0" for a pilot
// light on a digital input or output; empty for kinds that get none.
QString ConfigToolTip(const records::ControlInfo& r);
// The name of a gauge kind's signal as tooltips give it ("Channel: 3", "Drive: Actual RPM"), empty
// outside 0 to 16.
QString SignalToolTipName(int signal);

// The picture file of a light, push button or toggle for a colour state (0 normal, 1 low alarm,
// 2 high alarm, 3 to 5 their off colours): "Lt2.bmp" for a pilot light whose colour is palette
// entry 2. A colour outside the palette, or another kind, gives the kind text (no picture).
QString GetPictureFileName(const records::ControlInfo& r, int colourState, bool buttonUp, const ScreenEnv& env);
// The first and second pictures of a light, push button or toggle item as built: the normal-band
// colour's picture and the record's second one; a push button shows its Off colour released and its On
// colour pressed (a colour outside the palette keeps what the record gives).
std::pair<QString, QString> ItemPictures(const records::ControlInfo& r, const ScreenEnv& env);
// A picture under the data folder's images folder, found without regard to letter case.
QString ImagePath(const ScreenEnv& env, const QString& fileName);

// Digits of a readout: the characters of HighValue in decimal ("-500" gives 4).
int ReadoutDigits(int32_t highValue);

void SetupCarProperties(display::Car& car, const records::ControlInfo& r);
void SetupLCDProperties(display::NumLED& led, const records::ControlInfo& r);
void SetupProgProperties(display::GTProgress& bar, const records::ControlInfo& r);
void SetupTextProperties(QLabel& label, const records::ControlInfo& r);
void SetupLabelProperties(QLabel& label, const records::ControlInfo& r);
void SetupRPMGraphProperties(Graph& graph, const records::ControlInfo& r, const ScreenEnv& env);

// Label look shared by the Text and Label items: colours and font.
void ApplyLabelLook(QLabel& label, uint32_t foreColor, uint32_t backColor, const records::ControlInfo& r);

}  // namespace screens
