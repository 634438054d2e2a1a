// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/text/codepage.h"

#include <cerrno>
#include <memory>

#include <iconv.h>

#include "platform/core/exception.h"

namespace platform::text {

namespace {

// Lets a unique_ptr close the iconv descriptor when the handle goes out of scope, so each return
// path and each thrown exception after a successful open releases it.
struct IconvCloser
{
    void operator()(iconv_t cd) const noexcept { iconv_close(cd); }
};
using IconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

// Encodes one code point in one to four UTF-8 bytes, the length chosen by its range; for example,
// U+FFFD is below 0x10000, so it becomes the three bytes EF BF BD.
void appendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string decodeWindows1254(std::string_view bytes)
{
    // A fresh descriptor per call keeps this free of shared state; names are short and rare
    // (only names that are not UTF-8 get here).
    const IconvHandle cd(iconv_open("UTF-8", "WINDOWS-1254"));
    // iconv_open reports failure as (iconv_t)-1, not as a null pointer.
    if (cd.get() == reinterpret_cast<iconv_t>(-1))
        throw Exception("Windows-1254 kod sayfası bu sistemde kullanılamıyor");

    std::string out;
    out.reserve(bytes.size() * 2);
    char buffer[256];
    // iconv takes its input as char ** and only moves the pointer forward through it.
    char *in = const_cast<char *>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char *outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        // Each call converts as much as fits in the 256-byte buffer and moves in, inLeft, outPtr
        // and outLeft forward. Whatever it wrote is appended before the error check, so output
        // from a call that stopped early is kept.
        const std::size_t rc = iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (rc == static_cast<std::size_t>(-1)) {
            // E2BIG only means the buffer filled up, so the loop goes round again with an empty
            // buffer.
            if (errno == E2BIG)
                continue;
            // A byte the code page does not define: show the replacement character and go on.
            appendUtf8(out, U'\uFFFD');
            // Skips exactly one input byte, because in a single-byte code page each byte is one
            // character.
            ++in;
            --inLeft;
        }
    }
    return out;
}

} // namespace

// The lead byte fixes the sequence length and the allowed range of the second byte; any later
// bytes must lie in 0x80-0xBF. Stray continuation bytes, C0, C1 and F5-FF fall to the final else.
bool isValidUtf8(std::string_view bytes) noexcept
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        std::size_t length;
        unsigned char lo = 0x80;
        unsigned char hi = 0xBF;
        // C0 and C1 are left out because they could only encode code points below 0x80.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                lo = 0xA0; // overlong
            else if (c == 0xED)
                hi = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                lo = 0x90; // overlong
            else if (c == 0xF4)
                hi = 0x8F; // above U+10FFFF
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is invalid.
        if (static_cast<std::size_t>(end - p) < length)
            return false;
        // The narrowed range rejects overlong and out-of-range forms; for example, E0 9F BF would
        // encode U+07FF in three bytes.
        if (p[1] < lo || p[1] > hi)
            return false;
        for (std::size_t i = 2; i < length; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF)
                return false;
        }
        p += length;
    }
    return true;
}

// Pure ASCII is valid UTF-8, so it is returned as it is and never reaches iconv.
std::string decodeName(std::string_view bytes)
{
    if (isValidUtf8(bytes))
        return std::string(bytes);
    return decodeWindows1254(bytes);
}

// Counts lead bytes and cuts just before the lead byte of character maxChars + 1. For example,
// "aé" (61 C3 A9) with maxChars 1 returns "a". A maxChars of 0 gives empty text, and text that is
// short enough is returned whole.
std::string truncateToChars(std::string_view text, std::size_t maxChars)
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Every byte that is not a continuation byte starts a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (chars == maxChars)
                return std::string(text.substr(0, i));
            ++chars;
        }
    }
    return std::string(text);
}

} // namespace platform::text
