// Result codes of the engine interfaces (YGraph, its images, the sound driver):
// signed 32-bit, 0 or more is success, the errors run from 0x80000001 to
// 0x80000015. The start-up error box turns them into texts.
#pragma once

#include <cstdint>

namespace yres {

constexpr int32_t Code(uint32_t bits) { return static_cast<int32_t>(bits); }

constexpr int32_t kOk = 0;
constexpr int32_t kNoFile = Code(0x80000001u);
constexpr int32_t kOutOfMemory = Code(0x80000002u);
constexpr int32_t kBadTextureFormat = Code(0x80000003u);
constexpr int32_t kBadTexture = Code(0x80000004u);
constexpr int32_t kGeneric = Code(0x80000005u);
constexpr int32_t kObjectNotFound = Code(0x80000006u);
constexpr int32_t kInvalidParam = Code(0x80000007u);
constexpr int32_t kNotLoaded = Code(0x80000008u);
constexpr int32_t kNotInitialized = Code(0x80000009u);
constexpr int32_t kFileCorrupted = Code(0x8000000Au);
constexpr int32_t kNoFile1 = Code(0x8000000Bu);  // the second file of a pair (an alpha companion)
constexpr int32_t kCyclicLink = Code(0x8000000Cu);
constexpr int32_t kCanceled = Code(0x8000000Du);
constexpr int32_t kUnsupported = Code(0x8000000Eu);
constexpr int32_t kNo3dHardware = Code(0x8000000Fu);
constexpr int32_t kBufferLost = Code(0x80000010u);
constexpr int32_t kUserBreak = Code(0x80000011u);
constexpr int32_t kFileSystemError = Code(0x80000012u);
constexpr int32_t kBadFileVersion = Code(0x80000013u);
constexpr int32_t kBadFileTime = Code(0x80000014u);
constexpr int32_t kOutOfLimit = Code(0x80000015u);

constexpr bool Succeeded(int32_t result) { return result >= 0; }

}  // namespace yres
