// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// LineNode: one stored line, the text as the document holds it (codes in,
// runs not expanded). Nodes are packed in the line arena with no alignment:
// the link to the line before it in a byte (how far back it starts), the
// link to the line after it in 32 bits, the node's shape in a byte (four more
// for an odd one), then the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace MemvVars {

struct LineNode;

// A link to a node: its place in the line arena (0: none), in four bytes.
// It reads and is assigned as a pointer.
class LineLink {
 public:
  LineLink(LineNode* node = nullptr) { Set(node); }  // implicit: it stands for a pointer
  LineLink& operator=(LineNode* node) {
    Set(node);
    return *this;
  }
  operator LineNode*() const {
    std::uint32_t place = 0;
    std::memcpy(&place, place_, sizeof place);
    return place == 0 ? nullptr : reinterpret_cast<LineNode*>(arena + place);
  }
  LineNode* operator->() const { return *this; }

  // Where places count from; the line store sets it before it makes a node.
  static inline std::byte* arena = nullptr;

 private:
  void Set(LineNode* node) {
    const auto place = node == nullptr
                           ? std::uint32_t{0}
                           : static_cast<std::uint32_t>(reinterpret_cast<std::byte*>(node) - arena);
    std::memcpy(place_, &place, sizeof place);
  }

  std::uint8_t place_[4];
};

// The link from a node to the one before it, at the node's start. A chapter's
// lines are carved one after the other, so the node before is nearly always
// the block just before: the byte says how many bytes back it starts (0: no
// node). A node anywhere else is kFar, and the line store keeps its place.
class BackLink {
 public:
  BackLink() = default;
  BackLink& operator=(LineNode* node);
  operator LineNode*() const;  // NOLINT: it stands for a pointer
  LineNode* operator->() const { return *this; }

  static constexpr std::uint8_t kFar = 0xFF;

 private:
  LineNode* owner() const;

  std::uint8_t back_ = 0;
};

// How a node holds its text. Most hold a line exactly, as the loader stores
// it: the shape byte is its length, the NUL that ended it is not kept, and
// the node's size is Virtual::NodeSize(length + 1). The others (kRoomForm)
// hold a room of bytes that their writer fills, text and NUL, its length and
// the node's size in the four bytes after the shape byte. Read as a number,
// the shape is the node's size: the bytes the heap counts for it.
class NodeShape {
 public:
  static constexpr std::uint8_t kRoomForm = 0xFF;
  static constexpr std::size_t kLongestExact = kRoomForm - 1;
  static constexpr std::size_t kExactHeader = 6;  // the links and the shape byte
  static constexpr std::size_t kRoomHeader = kExactHeader + 4;

  operator std::uint16_t() const;
  bool exact() const { return form_ != kRoomForm; }
  // Bytes of text: the line's length, or the room.
  std::size_t room() const;
  std::size_t HeaderBytes() const { return exact() ? kExactHeader : kRoomHeader; }

  // Set by the line store as it makes the node.
  void SetExact(std::uint8_t length) { form_ = length; }
  void SetRoom(std::uint16_t room, std::uint16_t size);

 private:
  const std::uint8_t* after() const { return reinterpret_cast<const std::uint8_t*>(this) + 1; }
  std::uint8_t* after() { return reinterpret_cast<std::uint8_t*>(this) + 1; }

  std::uint8_t form_ = 0;
};

struct LineNode {
  BackLink previous;  // first: its place is the node's
  LineLink next;
  NodeShape size;

  LineNode() = default;
  LineNode(const LineNode&) = delete;
  LineNode& operator=(const LineNode&) = delete;

  char* text() { return reinterpret_cast<char*>(this) + size.HeaderBytes(); }
  const char* text() const { return reinterpret_cast<const char*>(this) + size.HeaderBytes(); }
  // No reader of the text goes beyond it.
  std::size_t room() const { return size.room(); }
};
static_assert(sizeof(LineNode) == NodeShape::kExactHeader && alignof(LineNode) == 1);

}  // namespace MemvVars
