// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/reserved_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace platform {
namespace {

std::size_t PageBytes() {
  static const auto bytes = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return bytes;
}

std::size_t RoundUp(std::size_t bytes, std::size_t unit) {
  return (bytes + unit - 1) / unit * unit;
}

}  // namespace

ReservedMemory::~ReservedMemory() {
  if (start_ != nullptr) ::munmap(start_, reserved_);
}

bool ReservedMemory::Reserve(std::size_t most, std::size_t least) {
  if (start_ != nullptr) return true;
  // An eighth less each time: under a limit of the address space, most of
  // what is left.
  for (std::size_t bytes = RoundUp(most, kLargePage); bytes >= least && bytes > 0;
       bytes = bytes / 8 * 7) {
    // Room to align the start, then the slack on either side given back.
    const std::size_t asked = bytes + kLargePage;
    void* got =
        ::mmap(nullptr, asked, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (got == MAP_FAILED) continue;
    auto* base = static_cast<std::byte*>(got);
    const auto address = reinterpret_cast<std::uintptr_t>(base);
    std::byte* aligned = base + (RoundUp(address, kLargePage) - address);
    if (aligned > base) ::munmap(base, static_cast<std::size_t>(aligned - base));
    std::byte* const end = base + asked;
    std::byte* const past = aligned + bytes;
    if (end > past) ::munmap(past, static_cast<std::size_t>(end - past));
    start_ = aligned;
    reserved_ = bytes;
    return true;
  }
  return false;
}

bool ReservedMemory::GrowTo(std::size_t bytes) {
  bytes = RoundUp(bytes, PageBytes());
  if (bytes <= usable_) return true;
  if (bytes > reserved_) return false;
  if (::mprotect(start_ + usable_, bytes - usable_, PROT_READ | PROT_WRITE) != 0) return false;
  usable_ = bytes;
  return true;
}

void ReservedMemory::Take(std::size_t from, std::size_t bytes) {
  // Older systems do not know the request: their pages then come as they are
  // first written, and so do those the system cannot give now.
  if (from < usable_) {
    static_cast<void>(
        ::madvise(start_ + from, std::min(bytes, usable_ - from), MADV_POPULATE_WRITE));
  }
}

void ReservedMemory::ShrinkTo(std::size_t bytes) {
  bytes = RoundUp(bytes, PageBytes());
  if (bytes >= usable_) return;
  std::byte* const from = start_ + bytes;
  const std::size_t less = usable_ - bytes;
  static_cast<void>(::madvise(from, less, MADV_DONTNEED));
  static_cast<void>(::mprotect(from, less, PROT_NONE));
  usable_ = bytes;
}

void ReservedMemory::PreferLargePages(std::size_t from) {
  from = RoundUp(from, kLargePage);
  if (from < reserved_) {
    static_cast<void>(::madvise(start_ + from, reserved_ - from, MADV_HUGEPAGE));
  }
}

}  // namespace platform
