// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The node heap and the list operations of the line store. Nodes come from
// big chunks, one free list per block size, so a long chapter costs no
// allocation per line; all chunks but the first go back with the last node.
#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <vector>

#include "document/virtual.h"
#include "platform/dos.h"

namespace Virtual {
namespace {

using MemvVars::LineNode;

constexpr std::size_t kParagraph = 16;
// Bytes of the size and the two links of a node, beyond its paragraphs.
constexpr std::size_t kSizeSlack = 4;
constexpr std::size_t kLinkParagraphs = 2;
// The largest whole-paragraph size a CARDINAL holds: a wrapped frame width
// must not wrap the size of the end line's node.
constexpr std::size_t kLargestSize = 0x10000 - kParagraph;
constexpr std::size_t kLargestRoom = 0xFFFF;
// Chunks start small, so a short chapter makes few pages resident, and
// double four times, up to 1 MB.
constexpr std::size_t kFirstChunkBytes = std::size_t{1} << 16;
constexpr std::size_t kChunkDoublings = 4;
constexpr std::size_t kSizeClasses = (kLargestRoom + sizeof(LineNode)) / kParagraph + 2;

static_assert(alignof(LineNode) <= kParagraph);

struct FreeBlock {
  FreeBlock* next;
};

// A chunk of node blocks, from the system's memory service.
class Chunk {
 public:
  explicit Chunk(std::size_t bytes)
      : bytes_(bytes), start_(static_cast<std::byte*>(platform::dos::AllocateMemory(bytes))) {}
  Chunk(Chunk&& other) noexcept : bytes_(other.bytes_), start_(other.start_) {
    other.start_ = nullptr;
  }
  Chunk(const Chunk&) = delete;
  Chunk& operator=(const Chunk&) = delete;
  Chunk& operator=(Chunk&&) = delete;
  ~Chunk() { platform::dos::FreeMemory(start_, bytes_); }
  std::byte* start() const { return start_; }
  std::size_t bytes() const { return bytes_; }

 private:
  std::size_t bytes_;
  std::byte* start_;
};

constexpr std::size_t RoundUp(std::size_t bytes) {
  return (bytes + kParagraph - 1) / kParagraph * kParagraph;
}

// The block a node really takes: its size, but never less than its fields
// and its text need here.
constexpr std::size_t BlockBytes(std::size_t size, std::size_t room) {
  return RoundUp(std::max(size, sizeof(LineNode) + room));
}

class NodeHeap {
 public:
  void* Take(std::size_t size, std::size_t room) {
    if (size > capacity_ || inUse_ > capacity_ - size) return nullptr;
    const std::size_t bytes = BlockBytes(size, room);
    void* block = Reuse(bytes);
    if (block == nullptr) block = Carve(bytes);
    if (block == nullptr) return nullptr;
    inUse_ += size;
    ++nodes_;
    return block;
  }

  void Give(LineNode* node) {
    const std::size_t bytes = BlockBytes(node->size, node->room);
    inUse_ -= std::min<std::size_t>(node->size, inUse_);
    auto* block = reinterpret_cast<FreeBlock*>(node);
    block->next = freeLists_[bytes / kParagraph];
    freeLists_[bytes / kParagraph] = block;
    if (--nodes_ == 0) Release();
  }

  void SetCapacity(std::size_t bytes) { capacity_ = bytes; }
  std::size_t InUse() const { return inUse_; }

 private:
  void* Reuse(std::size_t bytes) {
    FreeBlock*& head = freeLists_[bytes / kParagraph];
    FreeBlock* block = head;
    if (block != nullptr) head = block->next;
    return block;
  }

  void* Carve(std::size_t bytes) {
    if (left_ < bytes) {
      const std::size_t grown = kFirstChunkBytes << std::min(chunks_.size(), kChunkDoublings);
      Chunk chunk(std::max(grown, bytes));
      if (chunk.start() == nullptr) return nullptr;
      bump_ = chunk.start();
      left_ = chunk.bytes();
      chunks_.push_back(std::move(chunk));
    }
    std::byte* block = bump_;
    bump_ += bytes;
    left_ -= bytes;
    return block;
  }

  // The first chunk stays: every chapter needs one, and taking it again costs
  // a map and its page faults on each chapter change.
  void Release() {
    while (chunks_.size() > 1)
      chunks_.pop_back();
    freeLists_.fill(nullptr);
    bump_ = chunks_.empty() ? nullptr : chunks_.front().start();
    left_ = chunks_.empty() ? 0 : chunks_.front().bytes();
  }

  std::size_t capacity_ = kDefaultHeapCapacity;
  std::size_t inUse_ = 0;
  std::size_t nodes_ = 0;
  std::vector<Chunk> chunks_;
  std::byte* bump_ = nullptr;
  std::size_t left_ = 0;
  std::array<FreeBlock*, kSizeClasses> freeLists_{};
};

NodeHeap heap;

}  // namespace

std::uint16_t NodeSize(std::size_t storedLength) {
  const std::size_t length = std::min(storedLength, kLargestSize);
  const std::size_t size = ((length + kSizeSlack) / kParagraph + kLinkParagraphs) * kParagraph;
  return static_cast<std::uint16_t>(std::min(size, kLargestSize));
}

void SetHeapCapacity(std::size_t bytes) {
  heap.SetCapacity(bytes);
}

std::size_t HeapInUse() {
  return heap.InUse();
}

LineNode* AllocateNode(std::uint16_t size, std::size_t textBytes) {
  if (textBytes > kLargestRoom) return nullptr;
  void* block = heap.Take(size, textBytes);
  if (block == nullptr) return nullptr;
  auto* node = new (block) LineNode;
  node->size = size;
  node->room = static_cast<std::uint16_t>(textBytes);
  return node;
}

void FreeNode(LineNode* node) {
  if (node != nullptr) heap.Give(node);
}

void FreeLines() {
  MemvVars::LineNode* node = MemvVars::lineStore.first;
  while (node != nullptr) {
    MemvVars::LineNode* const next = node->next;
    Virtual::FreeNode(node);
    node = next;
  }
}

void ResetLineStore() {
  MemvVars::LineStore& store = MemvVars::lineStore;
  store.first = store.last = store.current = store.topNode = nullptr;
  store.totalLines = 0;
  store.cursorCol = MemvVars::view.left;
  store.cursorRow = MemvVars::view.top;
  store.horizontalOffset = 0;
  store.chapterRef = 0;
  store.targetName.clear();
}

}  // namespace Virtual
