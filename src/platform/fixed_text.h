// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// A text of at most N CP437 characters that cuts on assignment.
//
// Invariant: size() <= N and data_[size()] is NUL, so c_str() is always
// terminated and no operation can write past the room.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

template <std::size_t N>
class FixedText {
 public:
  FixedText() = default;
  FixedText(std::string_view s) { assign(s); }  // NOLINT: texts convert like strings
  FixedText(const char* s) { assign(s); }       // NOLINT
  template <std::size_t M>
  FixedText(const FixedText<M>& other) {  // NOLINT
    assign(other.view());
  }

  FixedText& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  FixedText& operator=(const char* s) {
    assign(s);
    return *this;
  }

  // Takes s up to its first NUL, cut to the room.
  void assign(std::string_view s) {
    length_ = 0;
    append(s);
  }
  void append(std::string_view s) {
    const std::size_t end = std::min(s.find('\0'), s.size());
    const std::size_t n = std::min(end, N - length_);
    std::copy_n(s.data(), n, data_.begin() + static_cast<std::ptrdiff_t>(length_));
    length_ += n;
    data_[length_] = '\0';
  }
  void push_back(char c) {
    if (c != '\0') append(std::string_view(&c, 1));
  }
  // Keeps the first n characters.
  void truncate(std::size_t n) {
    length_ = std::min(n, length_);
    data_[length_] = '\0';
  }
  void clear() { truncate(0); }

  std::string_view view() const { return {data_.data(), length_}; }
  operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(view()); }
  const char* c_str() const { return data_.data(); }
  std::size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  static constexpr std::size_t capacity() { return N; }

  // Characters beyond the text read as NUL.
  char operator[](std::size_t i) const { return i < length_ ? data_[i] : '\0'; }
  // Replaces a character of the text; positions beyond it are ignored, and
  // a NUL ends the text there.
  void set(std::size_t i, char c) {
    if (i >= length_) return;
    if (c == '\0') {
      truncate(i);
    } else {
      data_[i] = c;
    }
  }

  friend bool operator==(const FixedText& a, std::string_view b) { return a.view() == b; }
  template <std::size_t M>
  friend bool operator==(const FixedText& a, const FixedText<M>& b) {
    return a.view() == b.view();
  }

 private:
  std::array<char, N + 1> data_{};
  std::size_t length_ = 0;
};

}  // namespace platform
