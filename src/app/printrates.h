// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// `selvoran --print [DATE|URL]`: the rates on standard output, for scripts, without a window or a
// display. The fetch follows the window's rules (FetchRun: a URL, or a day walked back to the
// nearest bulletin, the kept bulletins first); when the network cannot be reached the newest kept
// bulletin is printed, and standard error says so.

#include <cstdio>
#include <string>

#include <QByteArray>

#include "app/commandline.h"
#include "rates/bulletinlabel.h"
#include "rates/ratereader.h"

/// The exit statuses of a print run.
enum PrintStatus : int
{
    kPrinted = 0, ///< rates printed
    kNoRates = 1, ///< no rates: the reason in one Turkish line on standard error
    kBadUsage = 2 ///< the command line (or the day it names) cannot be run
};

/// The bytes --print writes for `rates` (shown as `shown` says) in `format`. The CSV is the saved
/// file's (rateTableCsv), its byte-order mark only when `toFile`: a spreadsheet opening the file
/// needs it, a program reading a pipe or a terminal does not.
QByteArray printedRates(const RatesDocument &rates, const ShownBulletin &shown, PrintFormat format, bool toFile);

/// Runs `selvoran --print` from the program's arguments as main() gets them: an application object
/// without a display, the command line read whole (refused with status 2), one fetch, and the rates
/// written to standard output. Returns the exit status (PrintStatus).
int printRates(int argc, char *argv[]);
