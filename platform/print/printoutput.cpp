#include "platform/print/printoutput.h"

#include "common/atomicwrite.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <utility>
#include <vector>

namespace print {
namespace {

// Paints pages on a paged device, twips mapped to the device's resolution; each sheet takes its
// page's paper, orientation and margins.
class PaintedOutput : public Output {
public:
    bool AddPage(const Page& page, const PageFormat& format, QString* error) override {
        if (!painter_.isActive()) {
            Device()->setPageLayout(format.layout);
            if (!painter_.begin(Device())) {
                if (error) *error = QStringLiteral("The printer could not start the document.");
                return false;
            }
        } else {
            if (!(Device()->pageLayout() == format.layout)) Device()->setPageLayout(format.layout);
            if (!Device()->newPage()) {
                if (error) *error = QStringLiteral("The printer could not start a new page.");
                return false;
            }
        }
        painter_.resetTransform();
        painter_.scale(Device()->logicalDpiX() / 1440.0, Device()->logicalDpiY() / 1440.0);
        PaintPage(painter_, page, format);
        return true;
    }

protected:
    virtual QPagedPaintDevice* Device() = 0;
    bool EndPainting() { return !painter_.isActive() || painter_.end(); }
    QPainter painter_;
};

class PdfOutput : public PaintedOutput {
public:
    explicit PdfOutput(QString path) : path_(std::move(path)) {}
    bool Begin(const QString& title, QString*) override {
        buffer_.open(QIODevice::WriteOnly);
        writer_ = std::make_unique<QPdfWriter>(&buffer_);
        writer_->setResolution(1200);
        writer_->setTitle(title);
        writer_->setCreator(QStringLiteral("Morvanel"));
        return true;
    }
    bool End(QString* error) override {
        if (!EndPainting()) {
            if (error) *error = QStringLiteral("The PDF document could not be finished.");
            return false;
        }
        writer_.reset();
        if (buffer_.data().isEmpty()) return true;  // nothing was printed
        return common::WriteFileAtomically(path_, buffer_.data(), error);
    }
    void Abort() override {
        if (painter_.isActive()) painter_.end();
        writer_.reset();
    }

protected:
    QPagedPaintDevice* Device() override { return writer_.get(); }

private:
    QString path_;
    QBuffer buffer_;
    std::unique_ptr<QPdfWriter> writer_;
};

// Prints on a queue with the choices in force: everything Print Setup set for the queue goes with the
// job, a range of pages as the queue's own page range. The job's copies, collation and title are set
// on it for the job.
class DeviceOutput : public PaintedOutput {
public:
    explicit DeviceOutput(const dialogs::PrintChoices& choices) : printer_(QPrinter::HighResolution), name_(choices.printerName) {
        dialogs::PrintChoices job = choices;
        if (job.range == QPrinter::PageRange && !job.pages.isEmpty()) {
            range_ = job.pages;
            job.queueOptions.insert(QStringLiteral("page-ranges"), job.pages.toString());
            job.range = QPrinter::AllPages;
            job.pages = QPageRanges();
        }
        dialogs::ApplyChoices(printer_, job);
    }
    bool MakesCopies(int copies, bool collate) override {
        copies_ = copies;
        collate_ = collate;
        return true;
    }
    bool Begin(const QString& title, QString* error) override {
        // A printer that is not installed is no printer, and is not printed into a file either.
        if (!printer_.isValid() || printer_.outputFormat() == QPrinter::PdfFormat) {
            if (error) *error = QStringLiteral("The printer \"%1\" is not available.").arg(name_);
            return false;
        }
        printer_.setDocName(title);
        printer_.setCopyCount(copies_);  // the queue makes the copies
        printer_.setCollateCopies(collate_);
        return true;
    }
    bool AddPage(const Page& page, const PageFormat& format, QString* error) override {
        // The pages before the range wait for the first of it: a job that has none sends nothing.
        if (!range_.isEmpty() && ++pages_ < range_.firstPage()) {
            held_.emplace_back(page, format);
            return true;
        }
        for (const auto& [p, f] : held_)
            if (!PaintedOutput::AddPage(p, f, error)) return false;
        held_.clear();
        return PaintedOutput::AddPage(page, format, error);
    }
    bool End(QString* error) override {
        // A range of pages that holds none of the job's would have the queue print nothing.
        if (!range_.isEmpty() && range_.firstPage() > pages_) {
            held_.clear();
            if (error)
                *error = QStringLiteral("This print has %1; none of them is in the range of pages chosen in Print Setup (%2).")
                             .arg(pages_ == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(pages_), range_.toString());
            return false;
        }
        if (!EndPainting()) {
            if (error) *error = QStringLiteral("The printer could not finish the document.");
            return false;
        }
        return true;
    }
    void Abort() override {
        if (painter_.isActive()) printer_.abort();
        if (painter_.isActive()) painter_.end();
    }

protected:
    QPagedPaintDevice* Device() override { return &printer_; }

private:
    QPrinter printer_;
    QString name_;
    QPageRanges range_;  // the pages the queue picks out; empty for all
    int pages_ = 0;  // of the job, where there is a range
    std::vector<std::pair<Page, PageFormat>> held_;
    int copies_ = 1;
    bool collate_ = false;
};

}  // namespace

std::unique_ptr<Output> MakePdfOutput(const QString& path) { return std::make_unique<PdfOutput>(path); }
std::unique_ptr<Output> MakeDeviceOutput(const dialogs::PrintChoices& choices) { return std::make_unique<DeviceOutput>(choices); }

}  // namespace print
