/* SPDX-License-Identifier: MIT */
/* Copyright (c) 2026 the PAGIRANT authors */
/* The floor of the reading benchmark: a program that prints 24 lines. */
#include <stdio.h>

int main(void) {
  for (int i = 1; i <= 24; ++i)
    printf("  Ligne %2d du plancher : un programme qui affiche vingt-quatre lignes.\n", i);
  return 0;
}
