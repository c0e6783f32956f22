#pragma once
// The printer object: a page in twips (1/1440 inch) with the origin at the top left of the printable
// area, fonts in points, pen widths in printer pixels (600 per inch), a current position, text, lines,
// boxes and elliptical arcs, new page and end of job. The output is an installed printer or a PDF file.
//
// A page is recorded as it is drawn and goes to the output when the next page begins or the job ends;
// a page with nothing drawn on it is never output, so a job that ends right after a NewPage has no
// blank last sheet. The job (and, for the PDF printer, the question of the file name) starts with the
// first thing drawn. Each job starts from the printer's defaults (font, colours, pen, position) and
// from its set-up (paper, orientation, margins, copies and collation), which Print Setup changes and
// which holds until the program ends.
//
// Copies: an installed printer gets the count and the collation for its queue; the PDF printer
// repeats the sheets itself, each page n times in a row, or, collated, the whole job n times.
#include "platform/dialogs/printsetup.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <QLocale>
#include <QPageLayout>
#include <QPrinter>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace print {

// One printer of the collection: what the print dialog lists.
struct PrinterInfo {
    QString deviceName;
    QString port;
    bool pdf = false;  // the PDF file printer
    bool operator==(const PrinterInfo&) const = default;
};

// The device name of the PDF file printer.
inline constexpr const char* kPdfPrinterName = "Print to File (PDF)";

// The installed printers, then the PDF file printer (always last).
QList<PrinterInfo> InstalledPrinters();
// The system's default printer, else the first installed one, else the PDF file printer.
PrinterInfo DefaultPrinter();

// The margin of a sheet until Print Setup sets others: a quarter inch, twips.
inline constexpr double kMargin = 360;
inline constexpr double kTwipsPerPrinterPixel = 1440.0 / 600.0;

// What Print Setup chooses besides the device, and every job starts from (of the printer's choices).
struct PageSetup {
    QPageLayout layout;  // paper, orientation and margins
    int copies = 1;
    bool collate = false;
    QPrinter::DuplexMode duplex = QPrinter::DuplexNone;  // for an installed printer's queue
    QPrinter::ColorMode colorMode = QPrinter::Color;     // likewise
};

// The paper of a locale: A4 where it measures in metres, else Letter.
QPageSize LocalePaper(const QLocale& locale);
// The paper of a size in millimetres (width x height, as the C library gives a locale's paper):
// A4, Letter or another standard size of those measures; none when the size is no paper's.
std::optional<QPageSize> PaperOfSize(double widthMm, double heightMm);
// Where the paper a job starts on comes from: the C library and the print system, or stand-ins.
struct PaperSources {
    // The paper size (millimetres wide and high) the C library gives for LC_PAPER of a named locale;
    // none when the library does not have that locale.
    std::function<std::optional<QSizeF>(const QByteArray& locale)> localePaperSize;
    // The default paper of the system's default printer (else the first installed one); none when no
    // printer is installed.
    std::function<std::optional<QPageSize>()> printerPaper;
};
PaperSources SystemPaperSources();
// The locale the environment names for the paper, as the C library takes it: LC_ALL, else LC_PAPER,
// else LANG (the first that is not empty); empty when none is.
QByteArray PaperLocaleName();
// The system's paper setting: the paper of the locale named for it (PaperLocaleName) as the C library
// gives it; none when no locale is named, the library does not have it, or its size is no paper's.
std::optional<QPageSize> SystemPaper(const PaperSources& sources = SystemPaperSources());
// The paper every job starts on until Print Setup chooses another: the system's paper setting, else
// the paper of the system's default printer, else that of the country of the locale named for the
// paper (of QLocale::system() when none is named).
QPageSize DefaultPaper(const PaperSources& sources = SystemPaperSources());
// A set-up on a paper: portrait, quarter-inch margins, one copy.
PageSetup SetupOn(const QPageSize& paper);

// The defaults each job starts from.
inline constexpr const char* kDefaultFontName = "Arial";
inline constexpr double kDefaultFontSize = 8;

// The face that stands for a font name of the reports: "Times New Roman" -> Liberation Serif, "Arial"
// -> Liberation Sans, "Courier New" -> Liberation Mono; other names are used as they are.
QString FaceFor(const QString& fontName);
// A font of the given name, size in points and weight, in twips (pixel size = 20 x points), unhinted
// so that its measures are the same on every device.
QFont TwipsFont(const QString& fontName, double points, bool bold);

// One drawing of a recorded page.
struct PageOp {
    enum Kind { Line, Box, Arc, Text } kind = Line;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // Line/Box: the corners; Arc: centre (x1, y1), radii (x2, y2); Text: top left
    double start = 0, span = 0;             // Arc: radians, counter-clockwise
    QColor color;
    double width = 1;                       // pen width, twips
    int style = 0;                          // DrawStyle
    QFont font;                             // Text
    double ascent = 0;                      // Text
    QString text;
};
using Page = std::vector<PageOp>;

// The sheet of one page: its paper, orientation and margins, and the scale its page is drawn at.
struct PageFormat {
    QPageLayout layout;
    // Sheet twips per twip of the page: below 1 where the page is laid out wider than the printable
    // area and drawn smaller to fit it.
    double scale = 1;
    // The sheet and its printable area in twips of the page.
    double Width() const;
    double Height() const;
    double ScaleWidth() const;
    double ScaleHeight() const;
    // The printable area's width on the sheet, twips.
    double PrintableWidth() const;
};

// Paints a recorded page on a painter whose unit is one twip of the sheet's printable area, at the
// page's scale; nothing lands outside that area.
void PaintPage(QPainter& painter, const Page& page, const PageFormat& format);

// Where finished pages go. Begin is called before the first page, End after the last.
class Output {
public:
    virtual ~Output() = default;
    virtual bool Begin(const QString& jobTitle, QString* error) = 0;
    virtual bool AddPage(const Page& page, const PageFormat& format, QString* error) = 0;
    // Called before Begin: true when the output makes the copies itself (a printer's queue), so
    // that each page is sent once.
    virtual bool MakesCopies(int /*copies*/, bool /*collate*/) { return false; }
    virtual bool End(QString* error) = 0;
    // Ends without output (a PDF file is not written).
    virtual void Abort() = 0;
};

// The least type a page shrinks a text to where it is wider than its place, points.
inline constexpr double kLeastTextSize = dialogs::kLeastPrintedTextSize;

class Printer {
public:
    // Without a device the system's default is asked for when it is first needed: looking up the
    // installed printers loads the print system, which the program's start need not wait for.
    Printer();
    explicit Printer(const PrinterInfo& device);
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // Every choice of Print Setup in force: the device, the PDF file chosen, the set-up and what the
    // dialog set for a queue (page set, pages per sheet, the job options and the printer's advanced
    // options). Every job is made from them; changed only between jobs (false while a job runs).
    const dialogs::PrintChoices& Choices() const;
    bool SetChoices(const dialogs::PrintChoices& choices);

    // The device of the choices; changed only between jobs (false while a job runs).
    PrinterInfo Device() const;
    QString DeviceName() const { return Device().deviceName; }
    bool SetDevice(const PrinterInfo& device);

    // The PDF file of every job of the PDF printer, written without a question (tests, benchmarks).
    // When empty, a job's file is the one chosen in Print Setup, else it is asked through the
    // save-file dialog as the job starts; a cancelled dialog cancels the job.
    void SetOutputFile(const QString& path) { outputFile_ = path; }
    QString OutputFile() const { return outputFile_; }
    // The PDF file chosen in Print Setup: it serves every later job of the PDF printer. The first of
    // them asks before it replaces a file of that name (No cancels the job, and the next one asks
    // again); the others replace what the program printed there without a question.
    void ChooseOutputFile(const QString& path);
    QString ChosenOutputFile() const { return Choices().file; }

    // The set-up every job starts from, of the choices; changed only between jobs (false while a job runs).
    PageSetup Setup() const;
    bool SetSetup(const PageSetup& setup);
    // A replacement for the output of the next job (tests, benchmarks); nullptr for the device's own.
    void SetOutputFactory(std::function<std::unique_ptr<Output>()> factory) { factory_ = std::move(factory); }

    // The title given to the next job (the PDF's title, the spooler's document name).
    void SetJobTitle(const QString& title) { jobTitle_ = title; }

    // The running job's copies, collation and orientation: the set-up's until a job sets its own
    // (a report: its dialog's copies, portrait).
    int Copies() const { return copies_ ? *copies_ : Choices().copies; }
    void SetCopies(int copies) { copies_ = copies < 1 ? 1 : copies; }
    bool Collate() const { return collate_ ? *collate_ : Choices().collate; }
    void SetCollate(bool collate) { collate_ = collate; }
    // 1 portrait, 2 landscape; a page takes the orientation it has when it ends.
    int Orientation() const;
    void SetOrientation(int orientation);
    // A page laid out on less than this width (twips; a job's, 0 for none) is laid out on it and drawn
    // smaller, so that it is whole on any printable width.
    void SetLeastWidth(double twips) { leastWidth_ = twips; }
    // The sheet of the page being drawn and its printable area, twips.
    PageFormat Format() const;
    double Width() const { return Format().Width(); }
    double Height() const { return Format().Height(); }
    double ScaleWidth() const { return Format().ScaleWidth(); }
    double ScaleHeight() const { return Format().ScaleHeight(); }

    QString FontName() const { return fontName_; }
    void SetFontName(const QString& name) { fontName_ = name; }
    double FontSize() const { return fontSize_; }
    void SetFontSize(double points) { fontSize_ = points; }
    bool FontBold() const { return fontBold_; }
    void SetFontBold(bool bold) { fontBold_ = bold; }
    uint32_t ForeColor() const { return foreColor_; }
    void SetForeColor(uint32_t ole) { foreColor_ = ole; }
    int DrawWidth() const { return drawWidth_; }
    void SetDrawWidth(int pixels) { drawWidth_ = pixels < 1 ? 1 : pixels; }
    int DrawStyle() const { return drawStyle_; }
    void SetDrawStyle(int style) { drawStyle_ = style; }
    double CurrentX() const { return x_; }
    double CurrentY() const { return y_; }
    void SetCurrentX(double x) { x_ = x; }
    void SetCurrentY(double y) { y_ = y; }

    // Measures in the current font, twips.
    double TextWidth(const QString& text) const;
    double TextHeight(const QString& text = QStringLiteral("X")) const;

    // Prints text with its top left at the current position, then moves to the start of the next line.
    void Print(const QString& text = QString());
    // Line from (x1, y1) to (x2, y2) in an OLE colour; the current position moves to its end.
    void Line(double x1, double y1, double x2, double y2, uint32_t ole = 0);
    // Rectangle outline with the corners (x1, y1) and (x2, y2).
    void Box(double x1, double y1, double x2, double y2, uint32_t ole = 0);
    // Elliptical arc: centre, radius (of the longer axis), counter-clockwise from start to end angle
    // (radians), aspect = vertical / horizontal radius (its magnitude is used).
    void Circle(double cx, double cy, double radius, uint32_t ole, double start, double end, double aspect);

    // Ends the page; the next drawing starts a new one. The position goes back to the top left.
    void NewPage();
    // Ends the job. False when the job failed or was cancelled (LastError says why; empty when
    // cancelled). A job without any page returns true and outputs nothing.
    bool EndDoc();
    // Drops the job: nothing more is output and the PDF file is not written.
    void KillDoc();

    bool JobOpen() const { return jobOpen_; }
    bool JobFailed() const { return failed_; }
    bool JobCancelled() const { return cancelled_; }
    QString LastError() const { return lastError_; }
    // Sheets sent to the output by the last (or the running) job, copies included.
    int SheetsOutput() const { return sheets_; }
    // The texts of the last (or the running) job that do not lie whole on the printable area or in
    // their place on the page (NoteNotWhole), in the order drawn, each once.
    const QStringList& NotWhole() const { return notWhole_; }
    void NoteNotWhole(const QString& text);

    // The pages of the running job that are already out and the page being drawn, for inspection.
    const Page& CurrentPage() const { return page_; }

private:
    QFont CurrentFont() const;
    PageOp Stroke(PageOp::Kind kind, uint32_t ole) const;
    bool EnsureJob();
    void Add(PageOp op);
    void FlushPage();
    void Send(const Page& page, const PageFormat& format, int times);
    void SendCollatedCopies();
    void ResetState();
    std::unique_ptr<Output> MakeOutput();

    mutable std::optional<dialogs::PrintChoices> choices_;
    QString outputFile_;
    bool chosenFileTaken_ = false;  // a job has been let write the chosen file
    QString jobTitle_;
    std::function<std::unique_ptr<Output>()> factory_;
    std::unique_ptr<Output> output_;
    Page page_;
    // The pages of a collated job whose copies the printer makes, output again at its end.
    std::vector<std::pair<Page, PageFormat>> kept_;
    bool outputCopies_ = false;
    std::optional<int> copies_;
    std::optional<bool> collate_;
    std::optional<int> orientation_;
    double leastWidth_ = 0;
    QStringList notWhole_;
    QString fontName_;
    double fontSize_ = kDefaultFontSize;
    bool fontBold_ = false;
    uint32_t foreColor_ = 0;
    int drawWidth_ = 1;
    int drawStyle_ = 0;
    double x_ = 0, y_ = 0;
    bool jobOpen_ = false;
    bool failed_ = false;
    bool cancelled_ = false;
    int sheets_ = 0;
    QString lastError_;
};

// The program's current printer: one for the whole run; the print dialog's OK and the printer set-up
// replace its device, the printer set-up its set-up.
Printer& ThePrinter();

}  // namespace print
