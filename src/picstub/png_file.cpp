// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "picstub/png_file.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace picstub {
namespace {

// Writes the RGB picture through libpng to a newly opened file. WritePng owns the file and names
// the step that failed, while WriteRows owns the libpng structures and frees them on every path.
constexpr int kBitDepth = 8;
constexpr std::size_t kRowBytes = kScreenWidth * 3;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// libpng reports errors by longjmp, so the rows are written in one guarded call.
bool WriteRows(std::FILE* file, const Rgb8& rgb) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // A libpng error in the calls below jumps back here with a nonzero value, so this branch cleans
  // up for them as well as for a failed allocation.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, kScreenWidth, kScreenHeight, kBitDepth, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::size_t row = 0; row < kScreenHeight; ++row) {
    png_write_row(png, rgb.data() + row * kRowBytes);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const char* path, const Rgb8& rgb, std::string& problem) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "wb"));
  if (!file) {
    problem = "cannot create the file";
    return false;
  }
  if (!WriteRows(file.get(), rgb)) {
    problem = "cannot write the PNG data";
    return false;
  }
  // Buffered bytes may only reach the disk on closing, so a full disk can show up here. release()
  // keeps FileCloser from closing the file a second time.
  if (std::fclose(file.release()) != 0) {
    problem = "cannot finish writing the file";
    return false;
  }
  return true;
}

}  // namespace picstub
