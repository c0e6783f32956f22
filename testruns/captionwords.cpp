/*
 * Keeps the parts' words around a caption others also write. Set and Renew get the caption under
 * the words from Base, and Write composes it anew and remembers both. While the shell still shows
 * the remembered text, the remembered base holds; otherwise Base strips the words it finds.
 */
#include "testruns/captionwords.h"

#include "core/shell.h"

namespace testruns {

QString CaptionWords::Base() const {
    const QString caption = shell_.Caption();
    if (!written_.isNull() && caption == written_) return base_;
    // Rewritten by another: what it kept of these words is not the base.
    QString base = caption;
    const QString& silence = Words(Part::Silence);
    if (!silence.isEmpty() && base.startsWith(silence)) base.remove(0, silence.size());
    for (const Part p : {Part::Paused, Part::Stop, Part::RunOn}) {
        const QString& w = Words(p);
        // The last occurrence goes, so the same text earlier in the caption stays.
        const auto at = w.isEmpty() ? -1 : base.lastIndexOf(w);
        if (at >= 0) base.remove(at, w.size());
    }
    return base;
}

void CaptionWords::Write(const QString& base) {
    const QString caption = Words(Part::Silence) + base + Words(Part::Paused) + Words(Part::Stop) + Words(Part::RunOn);
    base_ = base;
    written_ = caption;
    if (shell_.Caption() != caption) shell_.SetCaption(caption);
}

void CaptionWords::Set(std::initializer_list<std::pair<Part, QString>> parts) {
    bool same = shell_.Caption() == written_;
    for (const auto& [part, words] : parts) same = same && words == Words(part);
    if (same) return;
    // Taken before the new words are stored: Base strips a rewritten caption by the old ones.
    const QString base = Base();
    for (const auto& [part, words] : parts) words_[Index(part)] = words;
    Write(base);
}

bool CaptionWords::Says(Part part) const {
    const QString& w = Words(part);
    return !w.isEmpty() && shell_.Caption().contains(w);
}

void CaptionWords::Renew() {
    if (shell_.Caption() == written_) return;
    Write(Base());
}

}  // namespace testruns
