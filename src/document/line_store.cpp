// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The line arena and the list operations of the line store. Nodes are packed
// one after the other in one range of addresses that grows in place, so a
// long chapter costs no allocation per line and its nodes never move; a freed
// node is taken again by the next of its size, and the arena shrinks back to
// its first step when the last node goes.
#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "document/virtual.h"
#include "platform/reserved_memory.h"

namespace Virtual {
namespace {

using MemvVars::BackLink;
using MemvVars::LineLink;
using MemvVars::LineNode;
using MemvVars::NodeShape;

constexpr std::size_t kLargestRoom = 0xFFFF;

// Links are 32 bits: the arena spans at most 4 GB, less when the system
// will not reserve that many addresses.
constexpr std::size_t kArenaMost = std::size_t{1} << 32;
constexpr std::size_t kArenaLeast = std::size_t{1} << 24;
// Place 0 is no node.
constexpr std::size_t kFirstPlace = 1;
// While the arena is small it grows in steps that double from 64 KB, their
// memory taken at once, so a short chapter makes few pages resident and
// takes them in a few calls. Beyond a large page it grows 64 MB at a time
// and takes its memory a large page at a time as nodes are written there.
// The first step stays when the arena shrinks: every chapter needs it.
constexpr std::size_t kFirstStep = std::size_t{1} << 16;
constexpr std::size_t kLargeStep = platform::ReservedMemory::kLargePage;
constexpr std::size_t kUsableStep = std::size_t{64} << 20;

// A freed node holds the place of the next free node of its size.
std::uint32_t NextFree(const std::byte* block) {
  std::uint32_t place = 0;
  std::memcpy(&place, block, sizeof place);
  return place;
}

void SetNextFree(std::byte* block, std::uint32_t place) {
  std::memcpy(block, &place, sizeof place);
}

std::size_t BlockBytes(const LineNode& node) {
  return node.size.HeaderBytes() + node.room();
}

// The nodes whose previous node is not the block just before them, by place.
std::unordered_map<std::uint32_t, LineNode*> farPrevious;

std::uint32_t PlaceOf(const LineNode* node) {
  return static_cast<std::uint32_t>(reinterpret_cast<const std::byte*>(node) - LineLink::arena);
}

class LineArena {
 public:
  // A block for a node of `size` (as the heap counts it) and `bytes` in all.
  std::byte* Take(std::size_t size, std::size_t bytes) {
    if (size > capacity_ || inUse_ > capacity_ - size) return nullptr;
    std::byte* block = Reuse(bytes);
    if (block == nullptr) block = Carve(bytes);
    if (block == nullptr) return nullptr;
    inUse_ += size;
    ++nodes_;
    return block;
  }

  void Give(LineNode* node) {
    const std::size_t bytes = BlockBytes(*node);
    node->previous = nullptr;  // forgets a far one
    inUse_ -= std::min<std::size_t>(node->size, inUse_);
    auto* block = reinterpret_cast<std::byte*>(node);
    if (--nodes_ == 0) {
      Release();
      return;
    }
    if (block + bytes == memory_.start() + used_) {  // the last one carved
      used_ -= bytes;
      return;
    }
    if (freeLists_.size() <= bytes) freeLists_.resize(bytes + 1, 0);
    SetNextFree(block, freeLists_[bytes]);
    freeLists_[bytes] = Place(block);
  }

  // Every node at once, when the caller knows it gives them all.
  void GiveAll() {
    inUse_ = 0;
    nodes_ = 0;
    Release();
  }

  // Gives back the memory past the last node.
  void Trim() { memory_.ShrinkTo(std::max(used_, kFirstStep)); }

  void SetCapacity(std::size_t bytes) { capacity_ = bytes; }
  std::size_t InUse() const { return inUse_; }
  std::size_t Nodes() const { return nodes_; }

 private:
  std::uint32_t Place(const std::byte* block) const {
    return static_cast<std::uint32_t>(block - memory_.start());
  }

  std::byte* Reuse(std::size_t bytes) {
    if (bytes >= freeLists_.size() || freeLists_[bytes] == 0) return nullptr;
    std::byte* block = memory_.start() + freeLists_[bytes];
    freeLists_[bytes] = NextFree(block);
    return block;
  }

  std::byte* Carve(std::size_t bytes) {
    if (used_ + bytes > memory_.usable() && !Grow(used_ + bytes)) return nullptr;
    std::byte* block = memory_.start() + used_;
    used_ += bytes;
    return block;
  }

  // Makes the arena usable up to `needed`, at least.
  bool Grow(std::size_t needed) {
    if (memory_.reserved() == 0) {
      if (!memory_.Reserve(kArenaMost, kArenaLeast)) return false;
      memory_.PreferLargePages(kLargeStep);
      LineLink::arena = memory_.start();
      used_ = kFirstPlace;
    }
    if (needed > memory_.reserved()) return false;
    const std::size_t usable = memory_.usable();
    if (needed <= kLargeStep) {
      const std::size_t step = std::max(usable, kFirstStep);
      const std::size_t wanted = std::min(std::max(needed, usable + step), kLargeStep);
      if (!memory_.GrowTo(wanted)) return false;
      memory_.Take(usable, wanted - usable);
      return true;
    }
    const std::size_t wanted = std::min(RoundUp(needed, kUsableStep), memory_.reserved());
    return memory_.GrowTo(wanted) || memory_.GrowTo(needed);
  }

  void Release() {
    freeLists_.clear();
    farPrevious.clear();
    used_ = kFirstPlace;
    memory_.ShrinkTo(kFirstStep);
  }

  static constexpr std::size_t RoundUp(std::size_t bytes, std::size_t unit) {
    return (bytes + unit - 1) / unit * unit;
  }

  std::size_t capacity_ = kDefaultHeapCapacity;
  std::size_t inUse_ = 0;
  std::size_t nodes_ = 0;
  platform::ReservedMemory memory_;
  std::size_t used_ = kFirstPlace;  // where the next node is carved
  // The first free node of each block size, by its place (0: none).
  std::vector<std::uint32_t> freeLists_;
};

LineArena arena;

LineNode* MakeNode(std::byte* block, std::size_t size, std::size_t room, bool exact) {
  auto* node = new (block) LineNode;
  if (exact) {
    node->size.SetExact(static_cast<std::uint8_t>(room));
  } else {
    node->size.SetRoom(static_cast<std::uint16_t>(room), static_cast<std::uint16_t>(size));
  }
  return node;
}

}  // namespace

void SetHeapCapacity(std::size_t bytes) {
  arena.SetCapacity(bytes);
}

std::size_t HeapInUse() {
  return arena.InUse();
}

void TrimHeap() {
  arena.Trim();
}

LineNode* AllocateNode(std::uint16_t size, std::size_t textBytes) {
  if (textBytes > kLargestRoom) return nullptr;
  std::byte* block = arena.Take(size, NodeShape::kRoomHeader + textBytes);
  return block == nullptr ? nullptr : MakeNode(block, size, textBytes, false);
}

void FreeNode(LineNode* node) {
  if (node != nullptr) arena.Give(node);
}

LineNode* AppendLine(std::string_view text, std::uint16_t size) {
  LineNode* node = nullptr;
  if (text.size() <= NodeShape::kLongestExact && size == NodeSize(text.size() + 1)) {
    std::byte* block = arena.Take(size, NodeShape::kExactHeader + text.size());
    if (block == nullptr) return nullptr;
    node = MakeNode(block, size, text.size(), true);
    std::memcpy(node->text(), text.data(), text.size());
  } else {
    node = AllocateNode(size, text.size() + 1);
    if (node == nullptr) return nullptr;
    std::memcpy(node->text(), text.data(), text.size());
    node->text()[text.size()] = '\0';
  }
  MemvVars::LineStore& store = MemvVars::lineStore;
  node->previous = store.last;
  if (store.last != nullptr) {
    store.last->next = node;
  } else {
    store.first = store.current = store.topNode = node;
    store.currentLineNo = 1;
  }
  store.last = node;
  return node;
}

void FreeLines() {
  std::size_t count = 0;
  for (const LineNode* node = MemvVars::lineStore.first; node != nullptr; node = node->next)
    ++count;
  // A chapter's list is mostly every node there is: then the arena is
  // emptied at once instead of a node at a time.
  if (count == arena.Nodes()) {
    if (count > 0) arena.GiveAll();
    return;
  }
  LineNode* node = MemvVars::lineStore.first;
  while (node != nullptr) {
    LineNode* const next = node->next;
    FreeNode(node);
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

namespace MemvVars {

LineNode* BackLink::owner() const {
  return reinterpret_cast<LineNode*>(const_cast<BackLink*>(this));
}

BackLink& BackLink::operator=(LineNode* node) {
  LineNode* const self = owner();
  if (back_ == kFar) Virtual::farPrevious.erase(Virtual::PlaceOf(self));
  const auto* const before = reinterpret_cast<const std::byte*>(node);
  const auto* const here = reinterpret_cast<const std::byte*>(self);
  if (node == nullptr) {
    back_ = 0;
  } else if (before < here && before + Virtual::BlockBytes(*node) == here &&
             Virtual::BlockBytes(*node) < kFar) {
    back_ = static_cast<std::uint8_t>(here - before);
  } else {
    back_ = kFar;
    Virtual::farPrevious[Virtual::PlaceOf(self)] = node;
  }
  return *this;
}

BackLink::operator LineNode*() const {
  if (back_ == 0) return nullptr;
  if (back_ == kFar) return Virtual::farPrevious.at(Virtual::PlaceOf(owner()));
  return reinterpret_cast<LineNode*>(reinterpret_cast<std::byte*>(owner()) - back_);
}

NodeShape::operator std::uint16_t() const {
  if (exact()) return Virtual::NodeSize(std::size_t{form_} + 1);
  std::uint16_t size = 0;
  std::memcpy(&size, after() + sizeof(std::uint16_t), sizeof size);
  return size;
}

std::size_t NodeShape::room() const {
  if (exact()) return form_;
  std::uint16_t room = 0;
  std::memcpy(&room, after(), sizeof room);
  return room;
}

void NodeShape::SetRoom(std::uint16_t room, std::uint16_t size) {
  form_ = kRoomForm;
  std::memcpy(after(), &room, sizeof room);
  std::memcpy(after() + sizeof room, &size, sizeof size);
}

}  // namespace MemvVars
