#pragma once
// Coalesces the writes of one operation (a load that writes every missing default back, the values
// saved at unload) into the files the settings-file layer and the registry store write: while a batch
// is open, their calls on its thread work on one copy of each file in memory, read once, and the
// batch's end saves each changed file once, through the checked atomic writer. Inside a batch a write
// fails at once only when it could never be made (a read-only file, a line break); a save that fails
// at the end leaves that file byte for byte as it was and is reported by Commit. Batches nest: an
// inner batch joins the outer one, whose end saves. Files changed other than through these layers
// while a batch is open are not seen by it.
//
// The batch owns its copies: it lives on the stack of the operation that opens it, and nothing of it
// outlives that operation. Outside a batch (so also in the program's exit handlers) every write goes
// to its file at once.
#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace common {

class WriteBatch {
public:
    WriteBatch();
    // Saves as Commit does when Commit was not called (as when an error unwinds the operation); the
    // outcome is then not reported.
    ~WriteBatch();
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    // Ends the batch. The outermost batch saves every file changed in it; false when one could not be
    // saved, with the first failure's reason (naming the file) in *error when given.
    bool Commit(QString* error = nullptr);

    // What a writing layer keeps in the batch: its copies of the files it was asked to change.
    class Held {
    public:
        virtual ~Held() = default;
        // Saves every copy changed; false with the first failure's reason in *error (when given).
        virtual bool Save(QString* error) = 0;
    };
    // The open batch of this thread (the outermost), or nullptr.
    static WriteBatch* Open();
    // The layer's holding in this batch, made on first use; the holdings are saved in that order.
    template <typename T>
    T& Holding() {
        for (const std::unique_ptr<Held>& h : held_)
            if (T* t = dynamic_cast<T*>(h.get())) return *t;
        held_.push_back(std::make_unique<T>());
        return static_cast<T&>(*held_.back());
    }

private:
    bool open_ = true;
    bool joined_ = false;  // an inner batch: the outer one saves
    std::vector<std::unique_ptr<Held>> held_;
};

}  // namespace common
