# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Files of this folder's library.
set(DIR_SOURCES
  memv_more.cpp
  memv.cpp
  page.cpp
  links.cpp
  input.cpp
  chapter_screen.cpp
  dialog.cpp
  command_loop.cpp
  key_commands.cpp
  history_list.cpp
  keyword_index.cpp
  info_box.cpp
  counts.cpp
  printing.cpp
  print_format.cpp
  print_run.cpp
  print_boxes.cpp
  find_text.cpp
  find.cpp
  find_list.cpp
  list_typing.cpp
)
