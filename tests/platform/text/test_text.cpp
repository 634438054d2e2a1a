// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <clocale>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include <QLocale>

#include "platform/text/ascii.h"
#include "platform/text/codepage.h"
#include "platform/text/controls.h"
#include "platform/text/conversions.h"
#include "platform/text/formatsettings.h"

using namespace platform::text;

namespace {

// One input and what the readers must give for it; an empty expected value means the text must be
// refused.
struct IntegerCase
{
    const char *text;
    // When this is nullopt, readInteger must give 0 for the same text.
    std::optional<std::int32_t> expected;
};

// Googletest finds this overload by argument-dependent lookup and uses it to name a failing
// parameter, so a failure shows the quoted input instead of the struct's raw bytes.
void PrintTo(const IntegerCase &c, std::ostream *os) { *os << '"' << c.text << '"'; }

class IntegerReading : public testing::TestWithParam<IntegerCase>
{
};

TEST_P(IntegerReading, ReadsOnlyWholeIntegersWithin32Bits)
{
    const IntegerCase &c = GetParam();
    // Both readers are checked against one table: tryReadInteger gives nullopt on refusal, and
    // readInteger falls back to 0 on the same inputs.
    EXPECT_EQ(tryReadInteger(c.text), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(readInteger(c.text), c.expected.value_or(0)) << '"' << c.text << '"';
}

// Worked cases: "$FFFFFFFF" is 4294967295 taken as 32 bits and gives -1, while "$100000000" needs
// 33 bits and is refused; decimal "2147483648" is one past INT32_MAX and is refused. '$', 'x' and
// "0X" all open hex, and "-$10" gives -16. Leading blanks are skipped, but a trailing blank, a
// leading tab, a sign followed by a blank, and a bare prefix ("$", "0x") are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerReading,
    testing::Values(IntegerCase{"100", 100}, IntegerCase{"  42", 42}, IntegerCase{"-7", -7},
                    IntegerCase{"+7", 7}, IntegerCase{"007", 7}, IntegerCase{"$FF", 255},
                    IntegerCase{"x1a", 26}, IntegerCase{"0X10", 16}, IntegerCase{"-$10", -16},
                    IntegerCase{"$FFFFFFFF", -1}, IntegerCase{"2147483647", 2147483647},
                    IntegerCase{"-2147483648", INT32_MIN},
                    // not integers
                    IntegerCase{"2147483648", std::nullopt}, IntegerCase{"-2147483649", std::nullopt},
                    IntegerCase{"99999999999999999999", std::nullopt},
                    IntegerCase{"$100000000", std::nullopt}, IntegerCase{"", std::nullopt},
                    IntegerCase{"   ", std::nullopt}, IntegerCase{"1.5", std::nullopt},
                    IntegerCase{"1e3", std::nullopt}, IntegerCase{"12a", std::nullopt},
                    IntegerCase{"a", std::nullopt}, IntegerCase{"42 ", std::nullopt},
                    IntegerCase{"\t42", std::nullopt}, IntegerCase{"-", std::nullopt},
                    IntegerCase{"$", std::nullopt}, IntegerCase{"0x", std::nullopt},
                    IntegerCase{"1,000", std::nullopt}, IntegerCase{"- 1", std::nullopt}));

struct NumberCase
{
    const char *text;
    std::optional<double> expected;
};

void PrintTo(const NumberCase &c, std::ostream *os) { *os << '"' << c.text << '"'; }

class NumberReading : public testing::TestWithParam<NumberCase>
{
};

// feedFormat's decimal separator is the dot whatever the default locale is, as the FeedFormat test
// checks.
TEST_P(NumberReading, ReadsWithDotSeparatorOnly)
{
    const NumberCase &c = GetParam();
    const FormatSettings format = feedFormat();
    EXPECT_EQ(tryReadNumber(c.text, format), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(readNumber(c.text, format), c.expected.value_or(0.0)) << '"' << c.text << '"';
}

// "9007199254740993" is 2^53 + 1, which no double can hold, so the expected result is the nearest
// double, 2^53. Unlike the integer reader, blanks are allowed on both sides ("  1.5  "), but a tab
// is still refused. "1e400" is out of double range and is refused. "inf", "nan" and hex are
// refused even though strtod accepts them.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberReading,
    testing::Values(NumberCase{"29.49", 29.49}, NumberCase{"48.9008", 48.9008},
                    NumberCase{"0.03575", 0.03575}, NumberCase{"  1.5  ", 1.5}, NumberCase{"+2", 2.0},
                    NumberCase{"-0.5", -0.5}, NumberCase{".5", 0.5}, NumberCase{"5.", 5.0},
                    NumberCase{"1e3", 1000.0}, NumberCase{"1.5E-2", 0.015}, NumberCase{"2e+2", 200.0},
                    NumberCase{"0.1", 0.1}, NumberCase{"9007199254740993", 9007199254740992.0},
                    // not numbers
                    NumberCase{"3,4795", std::nullopt}, NumberCase{"1,234.5", std::nullopt},
                    NumberCase{"", std::nullopt}, NumberCase{"   ", std::nullopt},
                    NumberCase{".", std::nullopt}, NumberCase{"-", std::nullopt},
                    NumberCase{"1e", std::nullopt}, NumberCase{"1e+", std::nullopt},
                    NumberCase{"e5", std::nullopt}, NumberCase{"inf", std::nullopt},
                    NumberCase{"nan", std::nullopt}, NumberCase{"0x10", std::nullopt},
                    NumberCase{"1e400", std::nullopt}, NumberCase{"\t1", std::nullopt},
                    NumberCase{"1 2", std::nullopt}, NumberCase{"1.2.3", std::nullopt},
                    NumberCase{"+-1", std::nullopt}, NumberCase{"1.5x", std::nullopt}));

TEST(NumberReadingFormat, UsesTheFormatsDecimalSeparator)
{
    FormatSettings comma = feedFormat();
    comma.decimalSeparator = ",";
    comma.thousandSeparator = ".";
    // With a comma format only the comma is read as decimal: a dot is refused, and so is any
    // grouping ("1.234,5"), even with the format's own thousands separator.
    EXPECT_EQ(tryReadNumber("3,4795", comma), 3.4795);
    EXPECT_EQ(tryReadNumber("3.4795", comma), std::nullopt);
    EXPECT_EQ(tryReadNumber("1.234,5", comma), std::nullopt);
}

TEST(NumberReadingFormat, DoesNotDependOnTheProcessLocale)
{
    // A GUI application sets the C locale from the environment; reading must not follow it.
    const char *chosen = nullptr;
    // Which locales are installed differs by system, so several names are tried; setlocale returns
    // null for one that is missing, and the first it accepts is kept.
    for (const char *name : {"tr_TR.UTF-8", "tr_TR.utf8", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_ALL, name)) {
            chosen = name;
            break;
        }
    }
    // When no locale was set, the process is still in its original locale, so skipping leaves
    // nothing to restore.
    if (!chosen)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    // The chosen locale reads "29.49" with a comma, so a reader that followed the C locale would
    // refuse it or stop at the dot.
    EXPECT_EQ(tryReadNumber("29.49", feedFormat()), 29.49);
    // Restores the C locale so later tests in the same process do not run under the one chosen
    // here.
    std::setlocale(LC_ALL, "C");
}

TEST(FeedFormat, TakesTheLocaleWithDotAndCommaSeparators)
{
    // QLocale::setDefault changes what QLocale() gives for the whole process; the C locale is put
    // back at the end for the tests after this one.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    const FormatSettings turkish = formatSettingsOf(QLocale());
    EXPECT_EQ(turkish.decimalSeparator, ",");
    EXPECT_EQ(turkish.thousandSeparator, ".");
    const FormatSettings feed = feedFormat();
    EXPECT_EQ(feed.decimalSeparator, ".");
    EXPECT_EQ(feed.thousandSeparator, ",");
    // feedFormat forces the dot and the comma, yet keeps the default locale's negative sign.
    EXPECT_EQ(feed.negativeSign, turkish.negativeSign);
    QLocale::setDefault(QLocale::c());
}

struct FormatCase
{
    double value;
    const char *pattern;
    const char *turkish;
    const char *english;
};

// The English form is enough to tell the cases apart in a failure message.
void PrintTo(const FormatCase &c, std::ostream *os) { *os << c.english; }

class FloatFormatting : public testing::TestWithParam<FormatCase>
{
};

TEST_P(FloatFormatting, FollowsPatternAndLocale)
{
    const FormatCase &c = GetParam();
    // The value and the pattern are the same in both calls; only the locale's separators should
    // differ.
    EXPECT_EQ(formatFloat(c.value, c.pattern, QLocale(QLocale::Turkish, QLocale::Turkey)), c.turkish);
    EXPECT_EQ(formatFloat(c.value, c.pattern, QLocale(QLocale::English, QLocale::UnitedStates)), c.english);
}

// "#,####0.0000" gives four decimals, yet groups by three in both locales (1234567.5 gives
// "1,234,567.5000"). 0.99995 rounds up into the next integer, and 999999.99996 carries into a new
// group. -0.00001 rounds to zero and is shown without a minus sign. "0.##" drops trailing zeros,
// so 1234.0 gives "1234". "#.00" has no '0' before the point, so 0.5 gives ".50".
INSTANTIATE_TEST_SUITE_P(
    Cases, FloatFormatting,
    testing::Values(FormatCase{1234.5678, "#,####0.0000", "1.234,5678", "1,234.5678"},
                    FormatCase{0.0, "#,####0.0000", "0,0000", "0.0000"},
                    FormatCase{48.9008, "#,####0.0000", "48,9008", "48.9008"},
                    FormatCase{0.57614, "#,####0.0000", "0,5761", "0.5761"},
                    // the figure as written (0.03575) rounds up, though its binary value is below
                    FormatCase{0.03575, "#,####0.0000", "0,0358", "0.0358"},
                    FormatCase{0.99995, "#,####0.0000", "1,0000", "1.0000"},
                    FormatCase{999999.99996, "#,####0.0000", "1.000.000,0000", "1,000,000.0000"},
                    FormatCase{1234567.5, "#,####0.0000", "1.234.567,5000", "1,234,567.5000"},
                    FormatCase{-1234.5, "#,####0.0000", "-1.234,5000", "-1,234.5000"},
                    FormatCase{-0.00001, "#,####0.0000", "0,0000", "0.0000"},
                    FormatCase{1e-7, "#,####0.0000", "0,0000", "0.0000"},
                    FormatCase{1e20, "#,##0", "100.000.000.000.000.000.000", "100,000,000,000,000,000,000"},
                    FormatCase{1234.5, "0.##", "1234,5", "1234.5"},
                    FormatCase{1234.0, "0.##", "1234", "1234"},
                    FormatCase{0.5, "#.00", ",50", ".50"}));

// decodeName takes the bytes as UTF-8 only when the whole text is well-formed. Otherwise each byte
// is read through the single-byte table, so "\xC0\xAF" gives two characters, and undefined bytes
// give U+FFFD. The empty text stays empty.
TEST(CodePage, DecodesUtf8OrElseWindows1254)
{
    struct Case
    {
        std::string bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"ABD DOLARI", "ABD DOLARI"},
        {"\xC4\xB0NG\xC4\xB0L\xC4\xB0Z STERL\xC4\xB0N\xC4\xB0", "İNGİLİZ STERLİNİ"},
        // the same names in the Turkish single-byte code page
        {"\xDD" "NG\xDD" "L\xDD" "Z STERL\xDD" "N\xDD", "İNGİLİZ STERLİNİ"},
        {"DAN\xDD" "MARKA KRONU", "DANİMARKA KRONU"},
        {"\xD6ZEL \xC7" "EKME HAKKI (SDR)", "ÖZEL ÇEKME HAKKI (SDR)"},
        {"\xF0\xFE\xFD", "ğşı"},
        {"\x80", "€"},
        // bytes the code page leaves undefined
        {"A\x81" "B\x8D" "C\x9D", "A\uFFFDB\uFFFDC\uFFFD"},
        // malformed UTF-8 is not UTF-8: overlong, surrogate, truncated, above U+10FFFF
        {"\xC0\xAF", "À¯"},
        {"\xED\xA0\x80", "í\u00A0€"},
        {"\xC4", "Ä"},
        {"\xF4\x90\x80\x80", "ô\uFFFD€€"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodeName(c.bytes), c.expected) << c.expected;
}

TEST(CodePage, TruncatesByCharactersNeverInsideOne)
{
    // truncateToChars counts characters, not bytes: "İ" is two bytes in UTF-8 but counts as one.
    EXPECT_EQ(truncateToChars("İNGİLİZ", 3), "İNG");
    EXPECT_EQ(truncateToChars("İNGİLİZ", 4), "İNGİ");
    EXPECT_EQ(truncateToChars("ABC", 3), "ABC");
    // A limit at or beyond the length returns the text whole, and 0 returns the empty text.
    EXPECT_EQ(truncateToChars("ABC", 10), "ABC");
    EXPECT_EQ(truncateToChars("ABC", 0), "");
    // A character beyond the Basic Multilingual Plane counts as one, so a limit of 2 keeps the
    // emoji whole.
    EXPECT_EQ(truncateToChars("a😀b", 2), "a😀");
}

// Only A-Z and a-z fold: bytes that differ from a letter by the case bit alone ('@' and '`', the
// second bytes of UTF-8 "Ä" and "ä") and the Turkish dotted and dotless I stay distinct.
TEST(Ascii, ComparesWithoutLetterCaseOfAToZOnly)
{
    struct Case
    {
        std::string_view a, b;
        bool equal;
    } const cases[] = {
        {"HTTPS", "https", true},     {"Content-Type", "content-TYPE", true},
        {"", "", true},               {"https", "http", false},
        {"@", "`", false},            {"[", "{", false},
        {"^_", "~\x7f", false},      {"\xC3\x84", "\xC3\xA4", false},
        {"\xC4\xB0", "i", false},   {"I", "\xC4\xB1", false},
    };
    // Each pair is also compared in the other order, so the comparison must be symmetric.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
        EXPECT_EQ(equalsNoCase(c.a, c.b), c.equal);
        EXPECT_EQ(equalsNoCase(c.b, c.a), c.equal);
    }
    EXPECT_TRUE(startsWithNoCase("Set-Cookie: a=1", "set-cookie:"));
    EXPECT_TRUE(startsWithNoCase("http/1.1 200 OK", "HTTP/"));
    // A prefix longer than the text does not match.
    EXPECT_FALSE(startsWithNoCase("Set-Cookie", "Set-Cookie:"));
    // The dotless ı in the text is not folded to 'i', so the prefix does not match.
    EXPECT_FALSE(startsWithNoCase("Locat\xC4\xB1on:", "location:"));
}

// Dropped: what a terminal obeys (C0 but tab and line breaks, DEL, C1) and every direction
// control; kept: the characters next to each range, Turkish letters and characters beyond the
// Basic Multilingual Plane. withoutBidiControls drops the direction controls alone.
TEST(Controls, DropsWhatActsOnATerminalOrTurnsTheText)
{
    using namespace std::literals;
    struct Case
    {
        // The input, the expected result of withoutControls, and the expected result of
        // withoutBidiControls.
        std::u16string_view text, withoutControls, withoutBidi;
    } const cases[] = {
        {u"a\u0000\u0001\u001b[2Jb"sv, u"a[2Jb", u"a\u0000\u0001\u001b[2Jb"sv},
        {u"\t\n\r \u001f", u"\t\n\r ", u"\t\n\r \u001f"},
        {u"~\u007f\u0080\u0085\u009b\u009f\u00a0İ", u"~\u00a0İ", u"~\u007f\u0080\u0085\u009b\u009f\u00a0İ"},
        {u"\u200d\u200e\u200f\u2010", u"\u200d\u2010", u"\u200d\u2010"},
        {u"\u2029\u202a\u202e\u202f", u"\u2029\u202f", u"\u2029\u202f"},
        {u"\u2065\u2066\u2069\u206a\u061c", u"\u2065\u206a", u"\u2065\u206a"},
        {u"1.234,56\u200f😀", u"1.234,56😀", u"1.234,56😀"},
    };
    for (const Case &c : cases) {
        // The QString is built from a pointer and a length, so an embedded U+0000 (as in the first
        // case) is kept rather than ending the string.
        const auto qstring = [](std::u16string_view v) { return QStringView(v.data(), v.size()).toString(); };
        const QString text = qstring(c.text);
        // Names the failing input, since one test runs every case.
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(withoutControls(text), qstring(c.withoutControls));
        // The third column keeps every C0 and C1 control and drops only the direction marks,
        // embeddings and isolates. Their neighbours U+200D, U+2010, U+2029, U+202F, U+2065 and
        // U+206A survive both filters.
        EXPECT_EQ(withoutBidiControls(text), qstring(c.withoutBidi));
    }
}

} // namespace
