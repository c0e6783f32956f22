/*
 * Carries the motor speed between processes through a named POSIX shared-memory block. The
 * publisher creates and fills the block and unlinks it at its end; the reader maps it on demand
 * and checks in Rpm that the name still leads to the block it holds. A failed step leaves block_
 * null, which turns Publish into a no-op and Rpm into an empty result.
 */
#include "platform/dasshl32/rigshm.h"

#include <bit>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rigshm {

std::string ShmName() {
    // An empty variable counts as unset, so name is never empty and front() is valid; "rig2"
    // becomes "/rig2".
    const char* env = std::getenv("MORVANEL_RIG_SHM");
    std::string name = (env && *env) ? env : "/morvanel-rig";
    if (name.front() != '/') name.insert(name.begin(), '/');
    return name;
}

RigShmPublisher::RigShmPublisher(std::string name) : name_(std::move(name)) {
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
    // Written last, because Rpm refuses a block without it.
    block_->magic = kMagic;
}

RigShmPublisher::~RigShmPublisher() {
    if (!block_) return;
    // A reader that still has the block mapped finds 0 instead of the last speed.
    Publish(0.0);
    munmap(block_, sizeof(Block));
    shm_unlink(name_.c_str());
}

void RigShmPublisher::Publish(double rpm) {
    if (!block_) return;
    block_->rpmBits.store(std::bit_cast<uint64_t>(rpm), std::memory_order_release);
    block_->sequence.fetch_add(1, std::memory_order_acq_rel);
}

RigShmReader::~RigShmReader() { Close(); }

void RigShmReader::Close() {
    if (block_) munmap(const_cast<Block*>(block_), sizeof(Block));
    block_ = nullptr;
    name_.clear();
}

bool RigShmReader::Open() {
    const std::string name = ShmName();
    // The name is read afresh on each call, so a changed variable makes the reader drop its old
    // block.
    if (block_ && name == name_) return true;
    Close();
    int fd = shm_open(name.c_str(), O_RDONLY, 0);
    if (fd < 0) return false;
    void* p = mmap(nullptr, sizeof(Block), PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED) return false;
    block_ = static_cast<const Block*>(p);
    name_ = name;
    struct stat st {};
    inode_ = stat(("/dev/shm" + name_).c_str(), &st) == 0 ? st.st_ino : 0;
    return true;
}

std::optional<double> RigShmReader::Rpm() {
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
        // Close has cleared block_, so this call maps the new block and records its inode.
        return Rpm();
    }
    return std::bit_cast<double>(block_->rpmBits.load(std::memory_order_acquire));
}

}  // namespace rigshm
