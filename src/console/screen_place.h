// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Places on the text screen as the console's drawing calls take them: a row
// and a column (1-based), a height and a width, each a type of its own, so
// that a call with two of them swapped does not compile. Grafik and Saisie
// take the row before the column, Qvideo the column before the row.
#pragma once

namespace Console {

template <typename Tag>
class Measure {
 public:
  constexpr explicit Measure(int value) : value_(value) {}
  constexpr int value() const { return value_; }
  friend constexpr bool operator==(Measure, Measure) = default;

 private:
  int value_;
};

using Row = Measure<struct RowTag>;
using Column = Measure<struct ColumnTag>;
using Height = Measure<struct HeightTag>;
using Width = Measure<struct WidthTag>;

}  // namespace Console
