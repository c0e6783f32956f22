#pragma once
// The board half of the rig: a small shared-memory block in which the rig simulator publishes the
// motor speed, read by the simulated board to clock the encoder. The block's name comes from the
// environment variable MORVANEL_RIG_SHM (default "/morvanel-rig"). Header-only, so the rig, the board
// and tests share it without a library.
#include <atomic>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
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
inline std::string ShmName();

// Removes the blocks named prefix + process id (optionally followed by "-" and more) whose process
// has ended: what test processes that were killed left behind. prefix has no leading "/". Returns
// the number removed.
inline int RemoveBlocksOfEndedProcesses(const std::string& prefix);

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

// Implementation


inline std::string ShmName() {
    const char* env = std::getenv("MORVANEL_RIG_SHM");
    std::string name = (env && *env) ? env : "/morvanel-rig";
    if (name.front() != '/') name.insert(name.begin(), '/');
    return name;
}

inline int RemoveBlocksOfEndedProcesses(const std::string& prefix) {
    DIR* dir = opendir("/dev/shm");
    if (!dir) return 0;
    int removed = 0;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (pid <= 0 || end == name.c_str() + prefix.size() || (*end != '\0' && *end != '-')) continue;
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH && shm_unlink(("/" + name).c_str()) == 0) ++removed;
    }
    closedir(dir);
    return removed;
}

inline RigShmPublisher::RigShmPublisher(std::string name) : name_(std::move(name)) {
    int fd = shm_open(name_.c_str(), O_CREAT | O_RDWR, 0600);
    if (fd < 0) return;
    if (ftruncate(fd, sizeof(Block)) != 0) {
        close(fd);
        return;
    }
    void* p = mmap(nullptr, sizeof(Block), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED) return;
    block_ = new (p) Block;
    block_->version = kVersion;
    block_->rpmBits.store(std::bit_cast<uint64_t>(0.0));
    block_->sequence.store(0);
    std::atomic_thread_fence(std::memory_order_release);
    block_->magic = kMagic;
}

inline RigShmPublisher::~RigShmPublisher() {
    if (!block_) return;
    Publish(0.0);
    munmap(block_, sizeof(Block));
    shm_unlink(name_.c_str());
}

inline void RigShmPublisher::Publish(double rpm) {
    if (!block_) return;
    block_->rpmBits.store(std::bit_cast<uint64_t>(rpm), std::memory_order_release);
    block_->sequence.fetch_add(1, std::memory_order_acq_rel);
}

inline RigShmReader::~RigShmReader() { Close(); }

inline void RigShmReader::Close() {
    if (block_) munmap(const_cast<Block*>(block_), sizeof(Block));
    block_ = nullptr;
    name_.clear();
}

inline bool RigShmReader::Open() {
    const std::string name = ShmName();
    if (block_ && name == name_) return true;
    Close();
    int fd = shm_open(name.c_str(), O_RDONLY, 0);
    if (fd < 0) return false;
    // A block the rig has created but not yet sized would fault on the first read.
    struct stat size {};
    if (fstat(fd, &size) != 0 || size.st_size < static_cast<off_t>(sizeof(Block))) {
        close(fd);
        return false;
    }
    void* p = mmap(nullptr, sizeof(Block), PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED) return false;
    block_ = static_cast<const Block*>(p);
    name_ = name;
    struct stat st {};
    inode_ = stat(("/dev/shm" + name_).c_str(), &st) == 0 ? st.st_ino : 0;
    return true;
}

inline std::optional<double> RigShmReader::Rpm() {
    if (!Open()) return std::nullopt;
    if (block_->magic != kMagic || block_->version != kVersion) return std::nullopt;
    // The block stays mapped after the rig has gone: a removed name means no rig, a new block of the
    // same name a restarted one.
    struct stat st {};
    if (stat(("/dev/shm" + name_).c_str(), &st) != 0) {
        Close();
        return std::nullopt;
    }
    if (st.st_ino != inode_) {
        Close();
        return Rpm();
    }
    return std::bit_cast<double>(block_->rpmBits.load(std::memory_order_acquire));
}

}  // namespace rigshm
