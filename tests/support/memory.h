// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace testsupport {

/// The process's peak resident set so far, in kB (never goes down: measure growth as the
/// difference of two calls around the work).
long peakResidentKb();

/// What a bound on peak memory growth must allow on top in this build: under AddressSanitizer
/// freed blocks wait in a quarantine of up to 256 MB instead of being reused, and
/// ThreadSanitizer's allocator holds freed blocks back too.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr long kAllocatorSlackKb = 256 * 1024;
#else
inline constexpr long kAllocatorSlackKb = 0;
#endif

} // namespace testsupport
