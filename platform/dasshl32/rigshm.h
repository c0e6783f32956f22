#pragma once
// The board half of the rig: a small shared-memory block in which the rig simulator publishes the
// motor speed, read by the simulated board to clock the encoder. The block's name comes from the
// environment variable MORVANEL_RIG_SHM (default "/morvanel-rig").
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace rigshm {

struct Block {
    uint32_t magic;
    uint32_t version;
    std::atomic<uint64_t> rpmBits;   // the speed as the bits of a double
    std::atomic<uint64_t> sequence;  // counts the publications
};

inline constexpr uint32_t kMagic = 0x4D52504Du;  // "MRPM"
inline constexpr uint32_t kVersion = 1;

// The block's name from the environment, always beginning with "/".
std::string ShmName();

// Creates the block and publishes into it; removes it when destroyed.
class RigShmPublisher {
public:
    explicit RigShmPublisher(std::string name = ShmName());
    ~RigShmPublisher();
    RigShmPublisher(const RigShmPublisher&) = delete;
    RigShmPublisher& operator=(const RigShmPublisher&) = delete;

    bool IsOpen() const { return block_ != nullptr; }
    const std::string& Name() const { return name_; }
    void Publish(double rpm);

private:
    std::string name_;
    Block* block_ = nullptr;
};

// Reads the block when a rig publishes one.
class RigShmReader {
public:
    RigShmReader() = default;
    ~RigShmReader();
    RigShmReader(const RigShmReader&) = delete;
    RigShmReader& operator=(const RigShmReader&) = delete;

    // The published speed, or nothing when no block of the current name exists.
    std::optional<double> Rpm();
    void Close();

private:
    bool Open();
    std::string name_;
    const Block* block_ = nullptr;
    uint64_t inode_ = 0;
};

}  // namespace rigshm
