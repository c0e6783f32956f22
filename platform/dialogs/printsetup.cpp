#include "platform/dialogs/printsetup.h"

#include "platform/dialogs/dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontInfo>
#include <QPainter>
#include <QLineEdit>
#include <QPageSize>
#include <QPrintEngine>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPrinterInfo>
#include <QLabel>
#include <QLayout>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace dialogs {
namespace {

// The print dialog asks itself whether to overwrite an existing file as it closes on OK, and again
// whenever it is reopened on that file. The program asks that once, as the first print into the file
// starts (the printer's question): the dialog's own question is answered Yes as it shows.
class OwnOverwriteQuestionAnswered : public QObject {
public:
    explicit OwnOverwriteQuestionAnswered(QPrintDialog& dialog) : QObject(&dialog), dialog_(dialog) {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* box = qobject_cast<QMessageBox*>(watched);
        // Its question is the one box of the dialog that offers Yes and No (the others only tell). A
        // box is a window of its own: the dialog is its parent, not its ancestor in one window.
        if (!box || !OpenedBy(box) || box->standardButtons() != (QMessageBox::Yes | QMessageBox::No)) return false;
        QPointer<QMessageBox> shown(box);
        QMetaObject::invokeMethod(
            box, [shown] { if (shown) shown->button(QMessageBox::Yes)->click(); }, Qt::QueuedConnection);
        return false;
    }

private:
    bool OpenedBy(const QWidget* box) const {
        for (const QWidget* w = box->parentWidget(); w; w = w->parentWidget())
            if (w == &dialog_) return true;
        return false;
    }
    QPrintDialog& dialog_;
};

// The sample sheet of the Properties writes its text a quarter the size of the program's font in
// points; the program's font is set in pixels and has none, so Qt would ask for a size below 0. The
// sheet is drawn here instead, from what the Properties show, its text in that quarter or the least
// type the listings print in, whichever is larger.
class PropertiesSampleSheetDrawn : public QObject {
public:
    explicit PropertiesSampleSheetDrawn(QPrintDialog& dialog) : QObject(&dialog), dialog_(dialog) { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* properties = qobject_cast<QDialog*>(watched);
            if (!properties || properties == &dialog_ || properties->parentWidget() != &dialog_) return false;
            // Qt's sample sheet is the one widget in the box named "preview"; its paint events pass here.
            if (QWidget* box = properties->findChild<QWidget*>(QStringLiteral("preview")))
                for (QWidget* sheet : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    if (!sheets_.contains(sheet)) sheets_ << sheet;
            return false;
        }
        auto* sheet = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Paint || !sheet || !sheets_.contains(sheet)) return false;
        Draw(*sheet);
        return true;
    }

private:
    static void Draw(QWidget& sheet) {
        QWidget* properties = sheet.window();
        const auto value = [properties](const char* name) {
            const auto* box = properties->findChild<QDoubleSpinBox*>(QLatin1String(name));
            return box ? box->value() : 0.0;
        };
        const QSizeF paper(value("pageWidth"), value("pageHeight"));
        if (paper.isEmpty()) return;
        QPainter p(&sheet);
        const QSizeF drawn = paper.scaled(sheet.width() - 10, sheet.height() - 10, Qt::KeepAspectRatio);
        QRectF page(QPointF(), drawn);
        page.moveCenter(QRectF(sheet.rect()).center());
        const double k = drawn.width() / paper.width();
        QColor shadow = sheet.palette().mid().color();
        for (int i = 1; i < 6; ++i) {
            shadow.setAlpha(180 - i * 30);
            p.setPen(shadow);
            const QRectF offset = page.translated(i, i);
            p.drawLine(offset.bottomLeft(), offset.bottomRight());
            p.drawLine(offset.topRight(), offset.bottomRight());
        }
        p.fillRect(page, sheet.palette().light());
        const QRectF area = page.adjusted(value("leftMargin") * k, value("topMargin") * k, -value("rightMargin") * k, -value("bottomMargin") * k);
        if (area.width() <= 1 || area.height() <= 1) return;
        p.setPen(QPen(sheet.palette().color(QPalette::Dark), 0, Qt::DotLine));
        p.drawRect(area);
        // The pages a sheet holds, columns by rows, as the list offers them.
        static constexpr int kGrid[][2] = {{1, 1}, {1, 2}, {2, 2}, {3, 2}, {3, 3}, {4, 4}};
        const auto* perSheet = properties->findChild<QComboBox*>(QStringLiteral("pagesPerSheetCombo"));
        const int n = perSheet ? std::clamp(perSheet->currentIndex(), 0, 5) : 0;
        const int columns = kGrid[n][0], rows = kGrid[n][1];
        QFont font = sheet.font();
        font.setPointSizeF(std::max(kLeastPrintedTextSize, QFontInfo(font).pointSizeF() / 4));
        p.setFont(font);
        p.setClipRect(area);
        const double gap = page.width() * 0.1;
        const QSizeF cell((area.width() - gap * (columns - 1)) / columns, (area.height() - gap * (rows - 1)) / rows);
        const QString text = QStringLiteral("Lorem ipsum dolor sit amet, consectetuer adipiscing elit, sed diam nonummy nibh euismod "
                                            "tincidunt ut laoreet dolore magna aliquam erat volutpat. ").repeated(12);
        for (int x = 0; x < columns; ++x)
            for (int y = 0; y < rows; ++y)
                p.drawText(QRectF(QPointF(area.left() + x * (cell.width() + gap), area.top() + y * (cell.height() + gap)), cell),
                           Qt::TextWordWrap | Qt::AlignVCenter, text);
    }

    QPrintDialog& dialog_;
    QList<QPointer<QWidget>> sheets_;
};

// The Properties of a queue are made on the queue's own paper (not the one in force) and one page a
// sheet: as they first show, they are set to the paper, the pages per sheet and their order and the
// billing information in force. They stay made while the dialog is open, and their Cancel puts back
// what they were made with, not what they were set to: it puts back what was settled instead (what
// they were set to, or what their last OK took).
class PropertiesShowInForce : public QObject {
public:
    PropertiesShowInForce(QPrintDialog& dialog, const PrintChoices& inForce) : QObject(&dialog), dialog_(dialog), inForce_(inForce) {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* properties = qobject_cast<QDialog*>(watched);
        if (!properties || properties == &dialog_ || properties->parentWidget() != &dialog_ || done_.contains(properties)) return false;
        done_ << properties;
        ShowInForce(*properties);
        auto settled = std::make_shared<Shown>(Read(*properties));
        QPointer<QDialog> shown(properties);
        connect(properties, &QDialog::accepted, this, [this, shown, settled] {
            if (!shown) return;
            *settled = Read(*shown);
            taken_ = shown;
        });
        connect(properties, &QDialog::rejected, this, [shown, settled] {
            if (shown) Put(*shown, *settled);
        });
        return false;
    }
    // Whether the Properties of the printer now chosen were OK'd: the dialog makes them afresh for
    // each printer chosen in it, and with them what they were set to.
    bool Taken() const { return !taken_.isNull(); }

private:
    // What the Properties show of the choices set on them.
    struct Shown {
        int paper = -1;
        int perSheet = -1;
        int order = -1;
        std::optional<QString> billing;
        std::optional<QSizeF> custom;  // the sides shown, on the paper of the queue's "Custom" entry
    };
    static QComboBox* Combo(QDialog& properties, const char* name) { return properties.findChild<QComboBox*>(QLatin1String(name)); }
    static QLineEdit* Billing(QDialog& properties) { return properties.findChild<QLineEdit*>(QStringLiteral("jobBillingLineEdit")); }
    static Shown Read(QDialog& properties) {
        Shown s;
        if (QComboBox* c = Combo(properties, "pageSizeCombo")) s.paper = c->currentIndex();
        if (QComboBox* c = Combo(properties, "pagesPerSheetCombo")) s.perSheet = c->currentIndex();
        if (QComboBox* c = Combo(properties, "pagesPerSheetLayoutCombo")) s.order = c->currentIndex();
        if (QLineEdit* b = Billing(properties)) s.billing = b->text();
        if (QComboBox* c = Combo(properties, "pageSizeCombo"); c && c->currentIndex() >= 0 && c->currentIndex() == CustomIndex(*c))
            if (QDoubleSpinBox *w = Side(properties, "pageWidth"), *h = Side(properties, "pageHeight"); w && h)
                s.custom = QSizeF(w->value(), h->value());
        return s;
    }
    static QDoubleSpinBox* Side(QDialog& properties, const char* name) { return properties.findChild<QDoubleSpinBox*>(QLatin1String(name)); }
    // The entry of a paper of any size (the one that names no paper), which the queue lists after its
    // own papers; -1 without one.
    static int CustomIndex(const QComboBox& paper) {
        for (int i = 0; i < paper.count(); ++i)
            if (paper.itemData(i).metaType() != QMetaType::fromType<QPageSize>()) return i;
        return -1;
    }
    // The sides of the custom paper as the Properties show them (in their units, across as the page lies).
    static void ShowSides(QDialog& properties, const QSizeF& sides) {
        QDoubleSpinBox *w = Side(properties, "pageWidth"), *h = Side(properties, "pageHeight");
        if (!w || !h) return;
        w->setValue(sides.width());
        h->setValue(sides.height());
    }
    static void Put(QDialog& properties, const Shown& s) {
        const auto choose = [&properties](const char* name, int i) {
            if (QComboBox* c = Combo(properties, name); c && i >= 0 && i < c->count() && c->currentIndex() != i) c->setCurrentIndex(i);
        };
        choose("pageSizeCombo", s.paper);
        choose("pagesPerSheetCombo", s.perSheet);
        choose("pagesPerSheetLayoutCombo", s.order);
        if (QLineEdit* b = Billing(properties); b && s.billing) b->setText(*s.billing);
        if (s.custom) ShowSides(properties, *s.custom);
    }
    void ShowInForce(QDialog& properties) const {
        // The queue's paper of the standard name (Letter, not another name of its size), else the first of that size.
        const QPageSize kept = inForce_.layout.pageSize();
        if (QComboBox* paper = Combo(properties, "pageSizeCombo"); paper && kept.id() != QPageSize::Custom) {
            int chosen = -1;
            for (int i = 0; i < paper->count(); ++i) {
                const QPageSize p = paper->itemData(i).value<QPageSize>();
                if (p.id() == kept.id() && (chosen < 0 || p.key() == QPageSize::key(kept.id()))) chosen = i;
            }
            if (chosen >= 0 && paper->currentIndex() != chosen) paper->setCurrentIndex(chosen);
        } else if (paper) {
            // A paper of no standard size: the queue's "Custom" entry, its sides those in force.
            const QComboBox* units = Combo(properties, "unitCombo");
            if (const int custom = CustomIndex(*paper); custom >= 0 && units) {
                if (paper->currentIndex() != custom) paper->setCurrentIndex(custom);
                QSizeF sides = kept.size(QPageSize::Unit(units->currentData().value<QPageLayout::Unit>()));
                const auto* across = properties.findChild<QRadioButton*>(QStringLiteral("landscape"));
                const auto* acrossTurned = properties.findChild<QRadioButton*>(QStringLiteral("reverseLandscape"));
                if ((across && across->isChecked()) || (acrossTurned && acrossTurned->isChecked())) sides.transpose();
                ShowSides(properties, sides);
            }
        }
        const QString up = inForce_.queueOptions.value(QStringLiteral("number-up"));
        if (QComboBox* perSheet = Combo(properties, "pagesPerSheetCombo"); perSheet && !up.isEmpty())
            for (int i = 0; i < perSheet->count(); ++i)
                if (perSheet->itemText(i).startsWith(up + QStringLiteral(" ("))) perSheet->setCurrentIndex(i);
        const QString order = inForce_.queueOptions.value(QStringLiteral("number-up-layout"));
        if (QComboBox* layout = Combo(properties, "pagesPerSheetLayoutCombo"); layout && order.size() == 4) {
            const auto side = [](QChar c) {
                return c == u'l' ? QStringLiteral("Left") : c == u'r' ? QStringLiteral("Right") : c == u't' ? QStringLiteral("Top") : QStringLiteral("Bottom");
            };
            const QString text = QStringLiteral("%1 to %2, %3 to %4").arg(side(order[0]), side(order[1]), side(order[2]), side(order[3]));
            if (const int i = layout->findText(text); i >= 0) layout->setCurrentIndex(i);
        }
        if (QLineEdit* billing = Billing(properties); billing && inForce_.queueOptions.contains(QStringLiteral("job-billing")))
            billing->setText(inForce_.queueOptions.value(QStringLiteral("job-billing")));
    }

    QPrintDialog& dialog_;
    PrintChoices inForce_;
    QList<QPointer<QDialog>> done_;
    QPointer<QDialog> taken_;
};

// The queue's options the dialog sets, held by the printer as name and value pairs under a key of
// Qt's CUPS support.
constexpr auto kQueueOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// The page sets of the dialog's "Page Set" list, in its order, as the queue names them.
const QStringList kPageSets{QString(), QStringLiteral("odd"), QStringLiteral("even")};

// Puts back on the dialog, as it has just been made over the printer, what it chose afresh: the
// dialog takes the default queue (or the printer's) as it is made, whatever the printer held, and
// names a file of its own where the printer prints on a queue, though the program holds one.
void ShowInForce(QPrintDialog& dialog, QPrinter& printer, const PrintChoices& inForce) {
    ApplyChoices(printer, inForce);  // as it shows, the dialog selects the PDF file printer when the printer is one
    if (auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename")); file && !inForce.file.isEmpty()) file->setText(inForce.file);
    if (auto* pageSet = dialog.findChild<QComboBox*>(QStringLiteral("pageSetCombo")); pageSet && pageSet->count() == kPageSets.size())
        pageSet->setCurrentIndex(std::max(0, static_cast<int>(kPageSets.indexOf(inForce.queueOptions.value(QStringLiteral("page-set"))))));
}

// Whether the operator can work a widget of the dialog now: it is shown and enabled.
bool Workable(const QPrintDialog& dialog, const char* name) {
    const QWidget* w = dialog.findChild<QWidget*>(QLatin1String(name));
    return w && w->isEnabled() && !w->isHidden();
}

// The choices in force the dialog cannot show now, in its words.
QStringList NotShown(const QPrintDialog& dialog, const PrintChoices& inForce) {
    QStringList out;
    if (const int set = static_cast<int>(kPageSets.indexOf(inForce.queueOptions.value(QStringLiteral("page-set")))); set > 0 &&
                                                                                                    !Workable(dialog, "pageSetCombo"))
        out << QStringLiteral("Page Set: ") + (set == 1 ? QStringLiteral("Odd Pages") : QStringLiteral("Even Pages"));
    if (inForce.duplex != QPrinter::DuplexNone && !Workable(dialog, "duplex"))
        out << QStringLiteral("Duplex Printing: ") +
                   (inForce.duplex == QPrinter::DuplexShortSide ? QStringLiteral("Short side") : QStringLiteral("Long side"));
    if (inForce.color == QPrinter::GrayScale && !Workable(dialog, "colorMode")) out << QStringLiteral("Color Mode: Grayscale");
    return out;
}

// Names under the dialog the choices in force it cannot show, for the printer chosen in it.
void NameWhatIsNotShown(QPrintDialog& dialog, const PrintChoices& inForce) {
    auto* label = new QLabel(&dialog);
    label->setObjectName(QStringLiteral("notShown"));
    label->setWordWrap(true);
    if (QLayout* layout = dialog.layout()) layout->addWidget(label);
    const auto update = [&dialog, label, inForce] {
        const QStringList named = NotShown(dialog, inForce);
        label->setText(QString::fromLatin1(kNotShownText) + QLatin1Char(' ') + named.join(QStringLiteral("; ")));
        label->setVisible(!named.isEmpty());
    };
    update();
    if (auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers")))
        QObject::connect(printers, &QComboBox::currentIndexChanged, label, update);
    // The dialog settles what it shows as it opens.
    class OnShow : public QObject {
    public:
        OnShow(QWidget& dialog, std::function<void()> f) : QObject(&dialog), f_(std::move(f)) { dialog.installEventFilter(this); }
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Show) f_();
            return false;
        }

    private:
        std::function<void()> f_;
    };
    new OnShow(dialog, update);
}

bool SamePaper(const QPageLayout& a, const QPageLayout& b) {
    const QPageSize pa = a.pageSize(), pb = b.pageSize();
    if (pa.id() != pb.id()) return false;
    if (pa.id() != QPageSize::Custom) return true;
    const QSizeF sa = pa.size(QPageSize::Point), sb = pb.size(QPageSize::Point);
    return std::abs(sa.width() - sb.width()) < 0.5 && std::abs(sa.height() - sb.height()) < 0.5;
}

bool SameMargins(const QPageLayout& a, const QPageLayout& b) {
    const QMarginsF ma = a.margins(QPageLayout::Point), mb = b.margins(QPageLayout::Point);
    return std::abs(ma.left() - mb.left()) < 0.05 && std::abs(ma.top() - mb.top()) < 0.05 &&
           std::abs(ma.right() - mb.right()) < 0.05 && std::abs(ma.bottom() - mb.bottom()) < 0.05;
}

// A choice of the dialog: its name as the operator reads it and whether two holdings agree on it.
struct Choice {
    const char* name;
    std::function<bool(const PrintChoices&, const PrintChoices&)> same;
};

const std::vector<Choice>& Choices() {
    static const std::vector<Choice> choices{
        {"Printer",
         [](const PrintChoices& a, const PrintChoices& b) {
             return a.pdf == b.pdf && a.file == b.file && (a.pdf || a.printerName == b.printerName);
         }},
        {"Paper", [](const PrintChoices& a, const PrintChoices& b) { return SamePaper(a.layout, b.layout); }},
        {"Orientation", [](const PrintChoices& a, const PrintChoices& b) { return a.layout.orientation() == b.layout.orientation(); }},
        {"Margins", [](const PrintChoices& a, const PrintChoices& b) { return SameMargins(a.layout, b.layout); }},
        {"Copies", [](const PrintChoices& a, const PrintChoices& b) { return a.copies == b.copies; }},
        {"Collate", [](const PrintChoices& a, const PrintChoices& b) { return a.collate == b.collate; }},
        {"Two-sided", [](const PrintChoices& a, const PrintChoices& b) { return a.duplex == b.duplex; }},
        {"Color", [](const PrintChoices& a, const PrintChoices& b) { return a.color == b.color; }},
        {"Reverse", [](const PrintChoices& a, const PrintChoices& b) { return a.order == b.order; }},
        {"Print range", [](const PrintChoices& a, const PrintChoices& b) { return a.range == b.range && a.pages == b.pages; }},
    };
    return choices;
}

}  // namespace

void MakePrintSetup(QPrintDialog& dialog)
{
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    for (QDialogButtonBox* buttons : dialog.findChildren<QDialogButtonBox*>())
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("OK"));
    // The queue's "Pages" field refuses every range typed into it: it is not offered.
    for (const char* name : {"pagesRadioButton", "pagesLineEdit"})
        if (QWidget* w = dialog.findChild<QWidget*>(QLatin1String(name))) {
            w->setEnabled(false);
            w->setVisible(false);
        }
    new OwnOverwriteQuestionAnswered(dialog);
    new PropertiesSampleSheetDrawn(dialog);
}

PrintChoices ChoicesOf(QPrinter& printer) {
    PrintChoices c;
    c.pdf = printer.outputFormat() == QPrinter::PdfFormat;
    if (c.pdf) c.file = printer.outputFileName();
    else c.printerName = printer.printerName();
    c.layout = printer.pageLayout();
    c.copies = printer.copyCount();
    c.collate = printer.collateCopies();
    c.duplex = printer.duplex();
    c.color = printer.colorMode();
    c.order = printer.pageOrder();
    c.range = printer.printRange();
    c.pages = printer.pageRanges();
    const QStringList pairs = printer.printEngine()->property(kQueueOptionsKey).toStringList();
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) c.queueOptions.insert(pairs.at(i), pairs.at(i + 1));
    return c;
}

void ApplyChoices(QPrinter& printer, const PrintChoices& c) {
    if (c.pdf) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(c.file);
    } else {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(c.printerName);
        printer.setOutputFileName(QString());
    }
    printer.setPageLayout(c.layout);
    printer.setCopyCount(c.copies);
    printer.setCollateCopies(c.collate);
    printer.setDuplex(c.duplex);
    printer.setColorMode(c.color);
    printer.setPageOrder(c.order);
    printer.setPageRanges(c.pages);
    printer.setPrintRange(c.range);
    QStringList pairs;
    for (auto it = c.queueOptions.cbegin(); it != c.queueOptions.cend(); ++it) pairs << it.key() << it.value();
    printer.printEngine()->setProperty(kQueueOptionsKey, pairs);
}

QStringList Differences(const PrintChoices& a, const PrintChoices& b) {
    QStringList out;
    for (const Choice& c : Choices())
        if (!c.same(a, b)) out << QString::fromLatin1(c.name);
    QStringList options = a.queueOptions.keys() + b.queueOptions.keys();
    options.removeDuplicates();
    for (const QString& o : options)
        if (a.queueOptions.value(o, QStringLiteral("\n")) != b.queueOptions.value(o, QStringLiteral("\n"))) out << o;
    return out;
}

bool QueueHasPaper(const QString& queue, const QPageSize& paper) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(queue);
    if (info.isNull()) return false;
    if (paper.id() == QPageSize::Custom) return info.supportsCustomPageSizes();
    for (const QPageSize& p : info.supportedPageSizes())
        if (p.id() == paper.id()) return true;
    return false;
}

PrintSetupRound::PrintSetupRound(const PrintChoices& inForce, QWidget* parent)
    : inForce_(inForce), chosen_(inForce), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    ApplyChoices(*printer_, inForce_);
    dialog_ = std::make_unique<QPrintDialog>(printer_.get(), parent);
    MakePrintSetup(*dialog_);
    ShowInForce(*dialog_, *printer_, inForce_);
    auto* properties = new PropertiesShowInForce(*dialog_, inForce_);
    propertiesTaken_ = [properties = QPointer<PropertiesShowInForce>(properties)] { return properties && properties->Taken(); };
    NameWhatIsNotShown(*dialog_, inForce_);
}

PrintSetupRound::~PrintSetupRound() = default;

bool PrintSetupRound::Finish(bool accepted) {
    chosen_ = inForce_;
    if (!accepted) return false;
    const PrintChoices answer = ChoicesOf(*printer_);
    PrintChoices& c = chosen_;
    // What the dialog itself shows, as it gives it back.
    c.pdf = answer.pdf;
    if (answer.pdf) c.file = answer.file;
    else c.printerName = answer.printerName;
    c.copies = answer.copies;
    c.collate = answer.collate;
    c.order = answer.order;
    c.range = answer.range;
    c.pages = answer.pages;
    if (Workable(*dialog_, "duplex")) c.duplex = answer.duplex;
    if (Workable(*dialog_, "colorMode")) c.color = answer.color;
    // The page set as the list shows it (the dialog turns it round for a range from an even page).
    const QString pageSetKey = QStringLiteral("page-set");
    if (auto* pageSet = dialog_->findChild<QComboBox*>(QStringLiteral("pageSetCombo"));
        pageSet && pageSet->count() == kPageSets.size() && Workable(*dialog_, "pageSetCombo")) {
        if (pageSet->currentIndex() > 0) c.queueOptions.insert(pageSetKey, kPageSets.at(pageSet->currentIndex()));
        else c.queueOptions.remove(pageSetKey);
    }
    // What only the Properties show: as they were OK'd, else as in force.
    if (propertiesTaken_()) {
        c.layout = answer.layout;
        // The options the Properties open on as in force, as they give them back (their own default
        // is none); the others (the job options, the advanced options), which they open on as the
        // queue's own, where they give them back set: an option as a queue takes it unset keeps what
        // is in force.
        static const QMap<QString, QString> kUnset{{QStringLiteral("number-up"), QStringLiteral("1")},
                                                   {QStringLiteral("number-up-layout"), QStringLiteral("lrtb")},
                                                   {QStringLiteral("job-billing"), QString()},
                                                   {QStringLiteral("job-priority"), QStringLiteral("50")},
                                                   {QStringLiteral("job-sheets"), QStringLiteral("none,none")},
                                                   {QStringLiteral("job-hold-until"), QStringLiteral("no-hold")}};
        static const QStringList kShown{QStringLiteral("number-up"), QStringLiteral("number-up-layout"), QStringLiteral("job-billing")};
        // The PDF file printer gives back no queue option: those in force stay for the next queue.
        for (const QString& key : answer.pdf ? QStringList() : kShown) {
            if (answer.queueOptions.contains(key) && answer.queueOptions.value(key) != kUnset.value(key))
                c.queueOptions.insert(key, answer.queueOptions.value(key));
            else
                c.queueOptions.remove(key);
        }
        for (auto it = answer.queueOptions.cbegin(); it != answer.queueOptions.cend(); ++it) {
            if (it.key() == pageSetKey || it.key() == QLatin1String("page-ranges") || kShown.contains(it.key()) ||
                (kUnset.contains(it.key()) && kUnset.value(it.key()) == it.value()))
                continue;
            c.queueOptions.insert(it.key(), it.value());
        }
    } else if (!answer.pdf && (inForce_.pdf || answer.printerName != inForce_.printerName) &&
               !QueueHasPaper(answer.printerName, inForce_.layout.pageSize())) {
        // Another queue without the paper in force prints on its own.
        c.layout.setPageSize(answer.layout.pageSize(), answer.layout.minimumMargins());
    }
    return true;
}

bool RunPrintSetup(PrintChoices& choices, QWidget* parent, const std::function<int(QPrintDialog&)>& run) {
    PrintSetupRound round(choices, parent);
    const bool ok = round.Finish(run(round.Dialog()) == QDialog::Accepted);
    if (ok) choices = round.Chosen();
    return ok;
}

}  // namespace dialogs
