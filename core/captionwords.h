#pragma once
// The main window's caption, composed in one place from its parts: the page's own words, and the
// words the test runs add. Each part is set by its owner; the window alone writes the caption.

#include <QString>

#include <array>
#include <cstddef>

namespace core {

// The drive's silence goes before the page's caption; the pause, the stop and the pump's run-on after
// it, in that order.
enum class CaptionPart : std::size_t { Silence, Page, Paused, Stop, RunOn };

class CaptionWords {
public:
    // Empty words: nothing of that part. False when the words were already so.
    bool Set(CaptionPart part, const QString& words) {
        QString& w = words_[static_cast<std::size_t>(part)];
        if (w == words) return false;
        w = words;
        return true;
    }
    const QString& Words(CaptionPart part) const { return words_[static_cast<std::size_t>(part)]; }
    QString Text() const {
        QString text;
        for (const QString& w : words_) text += w;
        return text;
    }

private:
    std::array<QString, 5> words_;
};

}  // namespace core
