#pragma once
// The words the test runs add to the main window's caption, composed in one place.

#include <QString>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <utility>

namespace core {
class Shell;
}

namespace testruns {

// The drive's silence goes before the caption the pages set; the pause, the stop and the pump's run-on
// after it, in that order. Each part is set by its owner; this alone writes the caption. A caption
// rewritten meanwhile by another (a page switch) gets the words again at the next change or Renew.
class CaptionWords {
public:
    enum class Part : std::size_t { Silence, Paused, Stop, RunOn };

    explicit CaptionWords(core::Shell& shell) : shell_(shell) {}

    // Empty words: nothing of that part.
    void Set(Part part, const QString& words) { Set({{part, words}}); }
    // Several parts changed in one write of the caption.
    void Set(std::initializer_list<std::pair<Part, QString>> parts);
    const QString& Words(Part part) const { return words_[Index(part)]; }
    // The caption says the part's words now (they were set and no one rewrote the caption since).
    bool Says(Part part) const;
    // The words told again over a caption another rewrote.
    void Renew();

private:
    static std::size_t Index(Part part) { return static_cast<std::size_t>(part); }
    // The caption without these words: the last base while the caption is what this wrote.
    QString Base() const;
    void Write(const QString& base);

    core::Shell& shell_;
    std::array<QString, 4> words_;
    QString written_;  // the caption as this last wrote it
    QString base_;     // the caption the pages set, under the words
};

}  // namespace testruns
