#pragma once
// OLE colours (&H00BBGGRR, or &H800000nn for system colour nn) and twips.
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <cstdint>

namespace common {

// System colours by index (&H80000000 + index), from one fixed table so drawings are the same everywhere.
enum SystemColor : uint32_t {
    SysScrollBar = 0x80000000, SysDesktop = 0x80000001, SysActiveCaption = 0x80000002,
    SysInactiveCaption = 0x80000003, SysMenu = 0x80000004, SysWindowBackground = 0x80000005,
    SysWindowFrame = 0x80000006, SysMenuText = 0x80000007, SysWindowText = 0x80000008,
    SysTitleBarText = 0x80000009, SysActiveBorder = 0x8000000A, SysInactiveBorder = 0x8000000B,
    SysApplicationWorkspace = 0x8000000C, SysHighlight = 0x8000000D, SysHighlightText = 0x8000000E,
    SysButtonFace = 0x8000000F, SysButtonShadow = 0x80000010, SysGrayText = 0x80000011,
    SysButtonText = 0x80000012, SysInactiveCaptionText = 0x80000013, SysButtonLight = 0x80000014,
    Sys3DDKShadow = 0x80000015, Sys3DLight = 0x80000016, SysInfoText = 0x80000017, SysInfoBackground = 0x80000018,
};

// An OLE colour as a QColor. A system colour outside the table gives black.
QColor OleToQColor(uint32_t ole);
// The plain RGB OLE colour of a QColor (&H00BBGGRR).
uint32_t QColorToOle(const QColor& c);
// The RGB value that an OLE colour stands for (system colours resolved), as &H00BBGGRR.
uint32_t OleToRgb(uint32_t ole);
// The RGB(r, g, b) function: &H00BBGGRR.
constexpr uint32_t RGB(int r, int g, int b) {
    return (static_cast<uint32_t>(b & 0xFF) << 16) | (static_cast<uint32_t>(g & 0xFF) << 8) | static_cast<uint32_t>(r & 0xFF);
}

// Twips: 15 per pixel, fixed.
constexpr int TwipsPerPixel = 15;
// Twips to whole pixels (rounded to nearest) and back.
int TwipsToPixels(double twips);
double PixelsToTwips(double pixels);
QPointF TwipsToPixels(const QPointF& p);
QRectF TwipsToPixels(const QRectF& r);
// The short form layouts use.
inline int Px(double twips) { return TwipsToPixels(twips); }

}  // namespace common
