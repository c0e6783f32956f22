/*
 * Exercises the driver shell against the simulated board, with simdas_* calls setting inputs,
 * motor speed, faults and time, and K_* calls acting as the program would. The fixture opens
 * driver and device afresh for each test; a typical test then goes through Start, Poll, Move and
 * Free. Time is virtual and advances with status polls, so poll counts stand for milliseconds. The
 * last two tests work without the fixture and check how the motor speed arrives through a shared
 * memory block.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/dasshl32/dasshl32.h"
#include "platform/dasshl32/rigshm.h"
#include "platform/dasshl32/simdas.h"

namespace {

class Board : public ::testing::Test {
protected:
    void SetUp() override {
        // The simulated board is shared by the whole process, so what an earlier test left must go
        // before the driver is opened.
        simdas_reset();
        // Turns virtual time on with 1000 us per status call: one poll is one millisecond,
        // whatever the speed of the machine.
        simdas_set_virtual_time(1, 1000);
        ASSERT_EQ(K_OpenDriver("DAS1600", "/x/ANALOG.CFG", &driver), DAS_OK);
        ASSERT_EQ(K_GetDevHandle(driver, 0, &device), DAS_OK);
    }
    void TearDown() override { simdas_reset(); }

    // Sets up and starts one transfer; returns its frame.
    int32_t Start(int32_t count, int16_t start, int16_t stop, int16_t clock, int16_t trig) {
        int32_t frame = 0;
        // The order matters: allocation needs a frame, K_SetDMABuf needs the buffer's address, and
        // settings are refused once the frame runs.
        EXPECT_EQ(K_GetADFrame(device, &frame), DAS_OK);
        EXPECT_EQ(K_DMAAlloc(frame, count, &address, &buffer), DAS_OK);
        EXPECT_EQ(K_SetDMABuf(frame, address, count), DAS_OK);
        EXPECT_EQ(K_SetStartStopChn(frame, start, stop), DAS_OK);
        EXPECT_EQ(K_SetClk(frame, clock), DAS_OK);
        EXPECT_EQ(K_SetClkRate(frame, 10000), DAS_OK);
        EXPECT_EQ(K_SetTrig(frame, trig), DAS_OK);
        if (trig == 1) {
            EXPECT_EQ(K_SetDITrig(frame, 2, 0, 0), DAS_OK);
        }
        EXPECT_EQ(K_DMAStart(frame), DAS_OK);
        return frame;
    }
    // Polls until the transfer ends or maxPolls pass; returns the polls taken (-1 when it never ended).
    int Poll(int32_t frame, int maxPolls = 100000) {
        // The returned number is also the virtual milliseconds the transfer took, as polls count
        // from 1.
        for (int i = 1; i <= maxPolls; ++i) {
            int16_t status = 0;
            int32_t n = 0;
            EXPECT_EQ(K_DMAStatus(frame, &status, &n), DAS_OK);
            if (status != DAS_STATUS_RUNNING) return i;
        }
        return -1;
    }
    // Reads from the start of the latest buffer; count must stay within 32767, the most one move
    // can take.
    std::vector<int16_t> Move(int32_t count) {
        std::vector<int16_t> out(static_cast<size_t>(count));
        EXPECT_EQ(K_MoveDataBuf(out.data(), address, static_cast<int16_t>(count)), DAS_OK);
        return out;
    }
    void Free(int32_t frame) {
        // The buffer goes first: if the transfer still runs, this stops it and counts it, and
        // freeing the frame adds nothing.
        EXPECT_EQ(K_DMAFree(buffer), DAS_OK);
        EXPECT_EQ(K_FreeFrame(frame), DAS_OK);
    }

    int32_t driver = 0, device = 0;
    // Address and handle of the buffer from the latest Start. Another Start overwrites them, so
    // Free must come before it.
    das_addr_t address = 0;
    int16_t buffer = 0;
};

TEST_F(Board, ChannelRangeInterleavesRawWordsOfFixedCounts) {
    for (int ch = 0; ch < 8; ++ch) simdas_set_channel(ch, 100 * ch + 1);
    const int32_t frame = Start(7, 2, 4, 0, 0);
    ASSERT_GT(Poll(frame), 0);
    const auto s = Move(7);
    // Seven samples over three channels end in the middle of a scan, which shows that the count
    // need not be a multiple of the range.
    const int expectCh[] = {2, 3, 4, 2, 3, 4, 2};
    for (int i = 0; i < 7; ++i) {
        const int ch = expectCh[i];
        // A raw word holds the counts above a four-bit channel number: channel 2 is set to 201,
        // giving 201 * 16 + 2 = 3218.
        EXPECT_EQ(static_cast<uint16_t>(s[i]), static_cast<uint16_t>(((100 * ch + 1) << 4) | ch)) << i;
    }
    Free(frame);
    EXPECT_EQ(simdas_open_frames(), 0);
    EXPECT_EQ(simdas_open_buffers(), 0);
}

TEST_F(Board, QueuedRawWordsComeFirstThenTheSource) {
    // The ends of the signed range with an empty channel nibble, 0x8000 and 0x7FF0. They must come
    // back as queued, without being shifted again.
    const int16_t raw[] = {-32768, 32752};
    simdas_queue_raw(0, raw, 2);
    simdas_set_channel(0, 5);
    const int32_t frame = Start(3, 0, 0, 0, 0);
    ASSERT_GT(Poll(frame), 0);
    const auto s = Move(3);
    EXPECT_EQ(s[0], -32768);
    EXPECT_EQ(s[1], 32752);
    // With the queue used up, the third sample comes from the channel setting: 5 * 16 = 80.
    EXPECT_EQ(s[2], 5 << 4);
    Free(frame);
}

TEST_F(Board, InternalClockTakesSamplesAtTheSetRate) {
    // 10000 samples per second: 100 samples take 10 ms, one poll moves 1 ms.
    const int32_t frame = Start(100, 0, 7, 0, 0);
    const int polls = Poll(frame);
    // Ten samples per poll make ten polls for 100; the eleventh leaves room for rounding.
    EXPECT_GE(polls, 10);
    EXPECT_LE(polls, 11);
    Free(frame);
}

TEST_F(Board, EncoderClockFollowsTheMotorSpeedAndStallsWithoutIt) {
    simdas_set_motor_rpm(1000);  // 12000 pulses per second: 720 samples in 60 ms
    int32_t frame = Start(720, 0, 0, 1, 0);
    const int polls = Poll(frame);
    // One revolution gives 720 pulses, and 1000 rpm takes 60 ms for it, so 60 polls are expected
    // with one either way.
    EXPECT_GE(polls, 59);
    EXPECT_LE(polls, 61);
    Free(frame);

    simdas_set_motor_rpm(0);
    frame = Start(720, 0, 0, 1, 0);
    // A standing motor gives no clock pulses, so 2000 polls, two virtual seconds, must not end the
    // transfer.
    EXPECT_EQ(Poll(frame, 2000), -1);
    // Both start with values other than the expected ones, so the checks fail if K_DMAStop does
    // not write them.
    int16_t status = 1;
    int32_t n = -1;
    EXPECT_EQ(K_DMAStop(frame, &status, &n), DAS_OK);
    EXPECT_EQ(status, DAS_STATUS_IDLE);
    EXPECT_EQ(n, 0);
    Free(frame);
    // The transfer was stopped before it was freed, so nothing is counted yet; the stalled case
    // below relies on this zero.
    EXPECT_EQ(simdas_freed_while_running(), 0);

    simdas_set_motor_rpm(1000);
    simdas_set_faults(SIMDAS_FAULT_ENCODER_STALL);
    frame = Start(720, 0, 0, 1, 0);
    EXPECT_EQ(Poll(frame, 2000), -1);
    Free(frame);  // freed while still running: counted
    EXPECT_EQ(simdas_freed_while_running(), 1);
}

TEST_F(Board, IndexTriggerPutsThePeakAtItsCrankAngle) {
    simdas_set_motor_rpm(1200);
    simdas_set_cam(90.0, 1600.0, 2500.0, 0.0);
    // At 1200 rpm a revolution takes 50 ms, so 7777 us is about 56 degrees in. Without the wait
    // for the index, sample 0 would not be at angle 0.
    simdas_advance_us(7777);  // somewhere inside a revolution
    const int32_t frame = Start(1440, 0, 0, 1, 1);
    ASSERT_GT(Poll(frame), 0);
    const auto s = Move(1440);
    for (int rev = 0; rev < 2; ++rev) {
        // The 1440 samples are two revolutions of 720; both must have the peak in the same place.
        const auto first = s.begin() + rev * 720;
        // Compared as unsigned because counts from 2048 up set the top bit: 2048 * 16 is 32768,
        // which reads as -32768 in an int16_t.
        const auto peak = std::max_element(first, first + 720, [](int16_t a, int16_t b) {
            return static_cast<uint16_t>(a) < static_cast<uint16_t>(b);
        });
        // 90 degrees at 2 pulses per degree
        EXPECT_EQ(static_cast<uint16_t>(first[180]) >> 4, 2048 + 1600) << rev;
        EXPECT_EQ(static_cast<uint16_t>(*peak) >> 4, 2048 + 1600) << rev;
        // 2048 counts is zero lift, which is what the closed valve must show at the index.
        EXPECT_EQ(static_cast<uint16_t>(first[0]) >> 4, 2048) << rev;
    }
    Free(frame);
}

TEST_F(Board, ClosingBounceAppearsOnlyAboveTheBounceSpeed) {
    simdas_set_cam(180.0, 1600.0, 2500.0, 0.0);
    auto afterClose = [&](double rpm) {
        simdas_set_motor_rpm(rpm);
        const int32_t frame = Start(720, 0, 0, 1, 1);
        EXPECT_GT(Poll(frame), 0);
        const auto s = Move(720);
        Free(frame);
        int highest = 0;  // highest lift within 20 degrees after closing at 250 degrees
        // Two samples per degree put 250 degrees at index 500, and index 539 is 269.5 degrees.
        // Subtracting 2048 leaves the lift.
        for (int pos = 500; pos < 540; ++pos) highest = std::max(highest, (static_cast<uint16_t>(s[pos]) >> 4) - 2048);
        return highest;
    };
    // The three speeds show no bounce at 1500 rpm, a visible one at 4000 and a higher one at 6000.
    EXPECT_EQ(afterClose(1500), 0);
    const int bounce = afterClose(4000);
    EXPECT_GT(bounce, 50);
    EXPECT_GT(afterClose(6000), bounce);
}

TEST_F(Board, MovesInPartsByAddressOffset) {
    simdas_set_channel(3, 7);
    // More samples than the 16-bit count of one move can express, so two moves are needed.
    const int32_t frame = Start(40000, 3, 3, 0, 0);
    ASSERT_GT(Poll(frame), 0);
    std::vector<int16_t> all(40000);
    EXPECT_EQ(K_MoveDataBuf(all.data(), address, 32767), DAS_OK);
    // The second part starts 65534 bytes on, at sample 32767, and brings the remaining 7233.
    EXPECT_EQ(K_MoveDataBuf(all.data() + 32767, address + 2 * 32767, 40000 - 32767), DAS_OK);
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](int16_t v) { return v == ((7 << 4) | 3); }));
    // Past the end of the buffer, and odd or foreign addresses, are refused.
    EXPECT_EQ(K_MoveDataBuf(all.data(), address + 2 * 39000, 1001), DAS_ERR_ARG);
    EXPECT_EQ(K_MoveDataBuf(all.data(), address + 1, 1), DAS_ERR_ARG);
    // An offset this large leaves the buffer's own address range and names no buffer, hence the
    // handle error instead of the argument error.
    EXPECT_EQ(K_MoveDataBuf(all.data(), address + (das_addr_t(1) << 40), 1), DAS_ERR_HANDLE);
    EXPECT_EQ(K_MoveDataBuf(all.data(), address, 0), DAS_ERR_ARG);
    Free(frame);
}

TEST_F(Board, DigitalPortsAndOutputHistory) {
    simdas_set_digital_inputs(14);
    int32_t v = -1;
    EXPECT_EQ(K_DIRead(device, 0, &v), DAS_OK);
    EXPECT_EQ(v, 14);
    EXPECT_EQ(K_DOWrite(device, 0, 15), DAS_OK);
    EXPECT_EQ(K_DOWrite(device, 0, 13), DAS_OK);
    int32_t h[4] = {};
    // The history keeps the writes in order, oldest first, while the output word shows just the
    // last one.
    ASSERT_EQ(simdas_output_history(h, 4), 2);
    EXPECT_EQ(h[0], 15);
    EXPECT_EQ(h[1], 13);
    EXPECT_EQ(simdas_output_word(), 13);
    EXPECT_EQ(K_DOWrite(device + 1, 0, 0), DAS_ERR_HANDLE);
}

TEST_F(Board, FaultsAndClosedDriver) {
    // Gives back what the fixture opened, so the cases below start from a closed driver.
    EXPECT_EQ(K_FreeDevHandle(device), DAS_OK);
    EXPECT_EQ(K_CloseDriver(driver), DAS_OK);
    int32_t v = 0;
    EXPECT_EQ(K_DIRead(device, 0, &v), DAS_ERR_HANDLE);

    simdas_set_faults(SIMDAS_FAULT_OPEN);
    EXPECT_EQ(K_OpenDriver("DAS1600", "", &driver), DAS_ERR_OPEN);
    // Each call replaces the previous faults, so the open that failed above now succeeds and the
    // board lookup fails instead.
    simdas_set_faults(SIMDAS_FAULT_BOARD);
    EXPECT_EQ(K_OpenDriver("DAS1600", "", &driver), DAS_OK);
    EXPECT_EQ(K_GetDevHandle(driver, 0, &device), DAS_ERR_BOARD);
    simdas_set_faults(SIMDAS_FAULT_NO_FRAME);
    // Must succeed, since Start below uses the device handle stored here.
    EXPECT_EQ(K_GetDevHandle(driver, 0, &device), DAS_OK);
    int32_t frame = 0;
    EXPECT_EQ(K_GetADFrame(device, &frame), DAS_ERR_NOFRAME);
    simdas_set_faults(SIMDAS_FAULT_DMA_HANG);
    frame = Start(8, 0, 7, 0, 0);
    // Eight samples at 10000 per second are due within the first poll; still running after 1000
    // shows the hang.
    EXPECT_EQ(Poll(frame, 1000), -1);
    int16_t st = 0;
    // The null count checks that the output is optional; the stop still works on a hung transfer.
    EXPECT_EQ(K_DMAStop(frame, &st, nullptr), DAS_OK);
    Free(frame);
}

TEST(RigShm, BoardReadsTheSpeedThePublisherPublishes) {
    // The process id keeps test runs going on at the same time from sharing a block.
    const std::string name = "/morvanel-rig-board-test-" + std::to_string(getpid());
    setenv("MORVANEL_RIG_SHM", name.c_str(), 1);
    simdas_reset();
    // No publisher has made the block yet, and a missing block reads as speed 0.
    EXPECT_EQ(simdas_motor_rpm(), 0.0);
    {
        rigshm::RigShmPublisher rig(name);
        ASSERT_TRUE(rig.IsOpen());
        rig.Publish(1234.5);
        EXPECT_DOUBLE_EQ(simdas_motor_rpm(), 1234.5);
        rig.Publish(2000);
        EXPECT_DOUBLE_EQ(simdas_motor_rpm(), 2000);
        simdas_set_motor_rpm(10);  // the override wins until cleared
        EXPECT_DOUBLE_EQ(simdas_motor_rpm(), 10);
        // A negative speed removes the override, and the published 2000 shows through again.
        simdas_set_motor_rpm(-1);
        EXPECT_DOUBLE_EQ(simdas_motor_rpm(), 2000);
    }
    EXPECT_EQ(simdas_motor_rpm(), 0.0);  // the rig has gone
    unsetenv("MORVANEL_RIG_SHM");
}

TEST(RigShm, BlockNotYetSizedReadsAsNoRig) {
    const std::string name = "/morvanel-rig-unsized-test-" + std::to_string(getpid());
    setenv("MORVANEL_RIG_SHM", name.c_str(), 1);
    simdas_reset();
    // Creating the object leaves it with length 0. Touching a mapping beyond its end would raise
    // SIGBUS, so the reader has to notice the size first.
    const int fd = shm_open(name.c_str(), O_CREAT | O_RDWR, 0600);  // as the rig's first step
    ASSERT_GE(fd, 0);
    EXPECT_EQ(simdas_motor_rpm(), 0.0);
    // Growing the object fills it with zeros, so the block now has its full size but no valid
    // magic.
    ASSERT_EQ(ftruncate(fd, sizeof(rigshm::Block)), 0);
    close(fd);
    EXPECT_EQ(simdas_motor_rpm(), 0.0);  // sized, but no magic yet
    {
        rigshm::RigShmPublisher rig(name);  // the same block, now published
        ASSERT_TRUE(rig.IsOpen());
        rig.Publish(1500);
        EXPECT_DOUBLE_EQ(simdas_motor_rpm(), 1500);
    }
    unsetenv("MORVANEL_RIG_SHM");
}

}  // namespace
