# SPDX-FileCopyrightText: Selvoran contributors
# SPDX-License-Identifier: GPL-3.0-or-later

# Warnings as an INTERFACE target: every target of the project links it PRIVATE.
add_library(selvoran_warnings INTERFACE)
target_compile_options(selvoran_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
  $<$<BOOL:${SELVORAN_WERROR}>:-Werror>)
