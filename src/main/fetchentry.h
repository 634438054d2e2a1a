#pragma once

// What the user asks to be fetched, as the window's URL box and the program's argument give it:
// a URL, or a bulletin day whose walk goes back to the nearest bulletin.

#include <memory>

#include <QDate>
#include <QString>

#include "main/fetchrun.h"

/// The message for an empty URL box (or an empty argument).
inline constexpr char kEmptyURLError[] = "URL boş olamaz!";

/// The URL box's text as a URL to fetch: blanks at both ends dropped, the invisible ones a copy
/// from a web page brings (no-break and zero-width spaces, word joiners, a byte-order mark)
/// included.
QString urlFromBox(const QString &text);

/// A run (not started) for `text`, the URL box's text or the program's argument: a day in one of
/// the date forms (parseDateEntry on `today`) gives a dated run walking back from it to the
/// nearest bulletin in the archive at `settings.archiveBase`; any other text a run of that text as a URL
/// (urlFromBox). A text of blanks alone is no empty text: its run ends in the connection message,
/// sending nothing. Raises platform::Exception with the Turkish message when `text` is empty
/// (kEmptyURLError) or names a day that is refused (no such day, in the future, before the
/// archive).
std::unique_ptr<FetchRun> runForEntry(const QString &text, QDate today, FetchSettings settings);
