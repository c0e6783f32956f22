#pragma once
// The board driver shell: the K_* entry points the program binds by name. Every function returns a
// 16-bit status, 0 for success. Buffer addresses are opaque 64-bit ids; address + 2 * k names sample k
// of a buffer, so a buffer can be moved in parts.
#include <cstdint>

#ifdef __cplusplus
extern "C" {
#endif

#define DAS_EXPORT __attribute__((visibility("default")))

typedef uint64_t das_addr_t;

// Statuses returned by the entry points.
enum {
    DAS_OK = 0,
    DAS_ERR_OPEN = 0x6001,       // driver could not be opened
    DAS_ERR_BOARD = 0x6002,      // no board with that number, or the board did not answer
    DAS_ERR_HANDLE = 0x6003,     // unknown driver, device, frame or buffer handle
    DAS_ERR_ARG = 0x6004,        // argument out of range
    DAS_ERR_NOFRAME = 0x6005,    // no free frame
    DAS_ERR_BUSY = 0x6006,       // buffer or frame in use by a running transfer
    DAS_ERR_NOT_OPEN = 0x6007,   // driver not open
};

// The acquisition status word of K_DMAStatus / K_DMAStop.
enum { DAS_STATUS_IDLE = 0, DAS_STATUS_RUNNING = 1 };

DAS_EXPORT int16_t K_OpenDriver(const char* driverName, const char* configFile, int32_t* driverHandle);
DAS_EXPORT int16_t K_GetDevHandle(int32_t driverHandle, int16_t board, int32_t* deviceHandle);
DAS_EXPORT int16_t K_GetADFrame(int32_t deviceHandle, int32_t* frameHandle);
DAS_EXPORT int16_t K_DMAAlloc(int32_t frameHandle, int32_t count, das_addr_t* bufferAddress, int16_t* bufferHandle);
DAS_EXPORT int16_t K_SetDMABuf(int32_t frameHandle, das_addr_t bufferAddress, int32_t count);
DAS_EXPORT int16_t K_SetStartStopChn(int32_t frameHandle, int16_t startChannel, int16_t stopChannel);
DAS_EXPORT int16_t K_ClrADFreeRun(int32_t frameHandle);
// Clock source: 0 the board's own clock, 1 the external clock (shaft encoder).
DAS_EXPORT int16_t K_SetClk(int32_t frameHandle, int16_t clockSource);
// Internal clock rate in samples per second.
DAS_EXPORT int16_t K_SetClkRate(int32_t frameHandle, int32_t rate);
DAS_EXPORT int16_t K_ClrContRun(int32_t frameHandle);
// Trigger source: 0 start at once, 1 external (digital) trigger.
DAS_EXPORT int16_t K_SetTrig(int32_t frameHandle, int16_t triggerSource);
// Digital trigger set-up; mode 2 starts on the encoder's index pulse.
DAS_EXPORT int16_t K_SetDITrig(int32_t frameHandle, int16_t mode, int16_t channel, int16_t pattern);
DAS_EXPORT int16_t K_DMAStart(int32_t frameHandle);
DAS_EXPORT int16_t K_DMAStatus(int32_t frameHandle, int16_t* status, int32_t* count);
DAS_EXPORT int16_t K_DMAStop(int32_t frameHandle, int16_t* status, int32_t* count);
// Copies count samples, starting at bufferAddress, into dest.
DAS_EXPORT int16_t K_MoveDataBuf(int16_t* dest, das_addr_t bufferAddress, int16_t count);
DAS_EXPORT int16_t K_DMAFree(int16_t bufferHandle);
DAS_EXPORT int16_t K_FreeFrame(int32_t frameHandle);
DAS_EXPORT int16_t K_DIRead(int32_t deviceHandle, int16_t port, int32_t* value);
DAS_EXPORT int16_t K_DOWrite(int32_t deviceHandle, int16_t port, int32_t value);
DAS_EXPORT int16_t K_FreeDevHandle(int32_t deviceHandle);
DAS_EXPORT int16_t K_CloseDriver(int32_t driverHandle);

#ifdef __cplusplus
}
#endif
