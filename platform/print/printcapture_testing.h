#pragma once
// Test helper: an output that keeps the pages a printer sends it, so tests read what was drawn where.
#include "platform/print/printer.h"

#include <memory>

namespace print_testing {

struct CapturedJob {
    bool begun = false;
    bool ended = false;
    QString title;
    std::vector<print::Page> pages;
    std::vector<print::PageFormat> formats;  // each page's sheet

    // The texts of one page (0-based) in drawing order.
    QStringList Texts(size_t page) const {
        QStringList out;
        for (const print::PageOp& op : pages.at(page))
            if (op.kind == print::PageOp::Text) out << op.text;
        return out;
    }
    // The first text op of a page that equals text; nullptr when there is none.
    const print::PageOp* FindText(size_t page, const QString& text) const {
        for (const print::PageOp& op : pages.at(page))
            if (op.kind == print::PageOp::Text && op.text == text) return &op;
        return nullptr;
    }
};

class CaptureOutput : public print::Output {
public:
    explicit CaptureOutput(CapturedJob& job) : job_(job) {}
    bool Begin(const QString& title, QString*) override {
        job_ = CapturedJob();
        job_.begun = true;
        job_.title = title;
        return true;
    }
    bool AddPage(const print::Page& page, const print::PageFormat& format, QString*) override {
        job_.pages.push_back(page);
        job_.formats.push_back(format);
        return true;
    }
    bool End(QString*) override {
        job_.ended = true;
        return true;
    }
    void Abort() override {}

private:
    CapturedJob& job_;
};

// Makes every later job of the printer land in job.
inline void CaptureInto(print::Printer& p, CapturedJob& job) {
    p.SetOutputFactory([&job] { return std::make_unique<CaptureOutput>(job); });
}

}  // namespace print_testing
