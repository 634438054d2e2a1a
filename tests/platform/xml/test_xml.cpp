// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/xml/document.h"
#include "support/memory.h"

using platform::xml::Document;
using platform::xml::Node;
using testsupport::peakResidentKb;

namespace {

// The root holds three Currency children plus one more nested under Other, so the path must pick
// only the three direct children, in the order they appear. A Node converts to false when it is
// absent, which is how each missing attribute or child below is checked.
TEST(Document, SelectsInDocumentOrderAndAnswersAttributesChildrenAndText)
{
    Document doc;
    ASSERT_TRUE(doc.loadXml("<?xml version='1.0'?>\n"
                            "<Tarih_Date Tarih='22.04.2013'>\n"
                            "  <Currency CurrencyCode='USD'><Unit> 1 </Unit><Isim>A</Isim><Isim>B</Isim></Currency>\n"
                            "  <Other><Currency CurrencyCode='NO'/></Other>\n"
                            "  <Currency><Isim>\n\t two  words \r\n</Isim><Unit/></Currency>\n"
                            "  <Currency CurrencyCode=' EUR '><Isim>x<b>y</b>&amp;z<![CDATA[<w>]]>&#x130;</Isim></Currency>\n"
                            "</Tarih_Date>"));
    // documentElement() answers the root element, whatever comes before it, here the XML
    // declaration.
    EXPECT_EQ(doc.documentElement().name(), "Tarih_Date");
    const auto list = doc.selectNodes("/Tarih_Date/Currency");
    ASSERT_TRUE(list.has_value());
    // Three, not four: the Currency with code NO is a grandchild of the root through Other, so
    // /Tarih_Date/Currency leaves it out.
    ASSERT_EQ(list->length(), 3u);
    // With a length of 3, index 3 is one past the end and yields a false Node instead of failing.
    EXPECT_FALSE(list->item(3));

    const Node usd = list->item(0);
    EXPECT_EQ(usd.attribute("CurrencyCode").text(), "USD");
    EXPECT_FALSE(usd.attribute("Kod"));
    // text() trims the outer blanks, so " 1 " reads as "1".
    EXPECT_EQ(usd.firstChildElement("Unit").text(), "1");
    EXPECT_EQ(usd.firstChildElement("Isim").text(), "A"); // the first of several
    EXPECT_FALSE(usd.firstChildElement("ForexBuying"));

    const Node second = list->item(1);
    EXPECT_FALSE(second.attribute("CurrencyCode"));
    // The tab, CR, LF and spaces at both ends are dropped; the two spaces between the words stay.
    EXPECT_EQ(second.firstChildElement("Isim").text(), "two  words"); // outer white space only
    const Node emptyUnit = second.firstChildElement("Unit");
    // An empty element is still present and true; only its text is empty.
    EXPECT_TRUE(emptyUnit);
    EXPECT_EQ(emptyUnit.text(), "");

    const Node third = list->item(2);
    EXPECT_EQ(third.attribute("CurrencyCode").text(), "EUR");
    // The text joins every descendant text node in document order: "x", the "y" inside b, &amp;
    // decoded to '&', the CDATA taken literally as "<w>", and &#x130; written out in UTF-8 as
    // U+0130.
    EXPECT_EQ(third.firstChildElement("Isim").text(), "xy&z<w>\u0130"); // whole text content

    // A default-constructed Node answers empty values instead of failing.
    EXPECT_FALSE(Node().firstChildElement("Unit"));
    EXPECT_EQ(Node().text(), "");
}

// selectNodes separates three outcomes. It gives nullopt when nothing is loaded, when the
// expression does not parse, or when the result is not a node set. It gives an empty list when a
// valid path matches nothing.
TEST(Document, GivesAnEmptyListForNoMatchAndNoListWithoutAResult)
{
    Document doc;
    EXPECT_FALSE(doc.selectNodes("/Tarih_Date/Currency").has_value()); // nothing loaded
    ASSERT_TRUE(doc.loadXml("<html><body/></html>"));
    const auto none = doc.selectNodes("/Tarih_Date/Currency");
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->length(), 0u);
    EXPECT_FALSE(doc.selectNodes("/Tarih_Date[").has_value()); // invalid expression
    EXPECT_FALSE(doc.selectNodes("count(/*)").has_value());    // not a node set
}

// Each text is refused for its own reason: no root at all, a mismatched end tag, two roots, an
// undefined entity, and a control character that XML 1.0 does not allow.
TEST(Document, RefusesDocumentsThatAreNotWellFormed)
{
    const char *cases[] = {
        "",
        "   ",
        "<html><body>Not Found</html>",
        "<a></a><b></b>",
        "\xEF\xBB\xBF<a/>", // a byte-order mark is three characters ahead of the document
        "<a>&undefined;</a>",
        "<a>\x01</a>",
    };
    // A fresh Document for each case, so that one case's failure can't be covered by state left by
    // another.
    for (const char *text : cases) {
        Document doc;
        EXPECT_FALSE(doc.loadXml(text)) << text;
        EXPECT_FALSE(doc.documentElement());
    }
    Document doc;
    // The explicit length of 10 keeps the NUL byte and "y</a>" in the string, so the NUL reaches
    // loadXml inside the element.
    EXPECT_FALSE(doc.loadXml(std::string("<a>x\0y</a>", 10)));
    // a failed load empties the document
    ASSERT_TRUE(doc.loadXml("<a/>"));
    // The earlier <a/> would match /a. A nullopt here can only come from the failed load leaving
    // the document empty, the same answer as with nothing loaded.
    EXPECT_FALSE(doc.loadXml("<a>"));
    EXPECT_FALSE(doc.selectNodes("/a").has_value());
}

TEST(Document, ReadsEachByteAsOneCharacterWhateverTheDeclaration)
{
    // "İ" in UTF-8 is C4 B0: two characters U+00C4 U+00B0, which give back the two bytes.
    const std::string declarations[] = {"", "<?xml version='1.0' encoding='UTF-8'?>",
                                        "<?xml version='1.0' encoding='ISO-8859-9'?>",
                                        "<?xml version='1.0' encoding='windows-1254'?>",
                                        "<?xml version='1.0' encoding='UTF-16'?>"};
    // The declared encoding has no effect. Even the UTF-16 declaration, whose bytes here are not
    // UTF-16, must load, and every case must give the same two characters back.
    for (const std::string &declaration : declarations) {
        Document doc;
        ASSERT_TRUE(doc.loadXml(declaration + "<r>\xC4\xB0</r>")) << declaration;
        EXPECT_EQ(doc.documentElement().text(), "\u00C4\u00B0") << declaration;
    }

    // Every byte from 0x80 to 0xFF passes, those Windows-1254 leaves undefined included.
    std::string body = "<r>";
    std::string expected;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        body += static_cast<char>(byte);
        // Each byte B becomes U+00B0-style Latin-1 code point B, written as two UTF-8 bytes:
        // 110000xx then 10xxxxxx. For example, 0xC4 gives 0xC3 0x84, and 0xB0 gives 0xC2 0xB0.
        expected += static_cast<char>(0xC0 | (byte >> 6));
        expected += static_cast<char>(0x80 | (byte & 0x3F));
    }
    body += "</r>";
    Document doc;
    ASSERT_TRUE(doc.loadXml(body));
    EXPECT_EQ(doc.documentElement().text(), expected);
}

// Each document tries to pull the file's content in through a different route: an external general
// entity named by a file URL or by a bare path, an external parameter entity, an external DTD, and
// XInclude.
TEST(Document, NeverReadsFilesNamedByTheDocument)
{
    // Writes a marker to a file in the temp directory; finding it in any parsed text would show
    // that the file was read.
    const std::filesystem::path secret = std::filesystem::temp_directory_path() / "selvoran-xml-secret.txt";
    {
        std::ofstream out(secret);
        out << "GIZLI";
    }
    const std::string url = "file://" + secret.string();
    const std::string documents[] = {
        "<!DOCTYPE r [<!ENTITY x SYSTEM '" + url + "'>]><r>&x;</r>",
        "<!DOCTYPE r [<!ENTITY x SYSTEM '" + secret.string() + "'>]><r>&x;</r>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM '" + url + "'> %p;]><r>a</r>",
        "<!DOCTYPE r SYSTEM '" + url + "'><r>&y;</r>",
        "<r xmlns:xi='http://www.w3.org/2001/XInclude'><xi:include href='" + url + "' parse='text'/></r>",
    };
    for (const std::string &text : documents) {
        Document doc;
        // Either outcome of the load is accepted. Only a loaded root whose text holds the marker
        // fails the test.
        if (doc.loadXml(text)) {
            EXPECT_EQ(doc.documentElement().text().find("GIZLI"), std::string::npos) << text;
        }
    }
    // Removes the file so that later runs start without it.
    std::filesystem::remove(secret);
}

TEST(Document, RefusesEntityExpansionBombsWithBoundedMemory)
{
    // Entity a is 20 characters. Each of b through k holds ten references to the one before, so
    // each level multiplies the length by ten, and k expands to 20 × 10^10 characters.
    std::string laughs = "<!DOCTYPE r [<!ENTITY a 'hahahahahahahahahaha'>";
    char previous = 'a';
    for (char name = 'b'; name <= 'k'; ++name) {
        laughs += std::string("<!ENTITY ") + name + " '";
        for (int i = 0; i < 10; ++i)
            laughs += std::string("&") + previous + ";";
        laughs += "'>";
        previous = name;
    }
    laughs += "]><r>&k;</r>";

    // One 100 kB entity referenced 20,000 times: 2 GB of text once expanded.
    std::string quadratic = "<!DOCTYPE r [<!ENTITY e '" + std::string(100000, 'x') + "'>]><r>";
    for (int i = 0; i < 20000; ++i)
        quadratic += "&e;";
    quadratic += "</r>";

    // Measured before both loads, so that the check at the end covers the peak of either one.
    const long before = peakResidentKb();
    // Both documents must be refused; on refusal, the Document must also be left with nothing to
    // select.
    for (const std::string *text : {&laughs, &quadratic}) {
        Document doc;
        const bool loaded = doc.loadXml(*text);
        EXPECT_FALSE(loaded) << text->substr(0, 60);
        if (loaded) // fail quietly instead of building gigabytes of text
            continue;
        EXPECT_FALSE(doc.selectNodes("/r").has_value());
    }
    // Expanded, the second document alone is 2 GB of text. A plain build grows by about 10 MB
    // here; a sanitizer build's allocator keeps some hundreds of MB of freed memory aside.
    EXPECT_LT(peakResidentKb() - before, 1024 * 1024) << "kB of peak memory grown";
}

// 1000 nested a elements are well formed, so the refusal can only come from the nesting limit that
// loadXml keeps.
TEST(Document, KeepsTheDefaultDepthLimit)
{
    std::string deep;
    for (int i = 0; i < 1000; ++i)
        deep += "<a>";
    for (int i = 0; i < 1000; ++i)
        deep += "</a>";
    Document doc;
    EXPECT_FALSE(doc.loadXml(deep));
}

// Parse errors, a refused external entity, a bad expression and an unknown function must be
// reported only through return values. Nothing may be written to stderr.
TEST(Document, PrintsNothingOnStandardError)
{
    testing::internal::CaptureStderr();
    {
        Document doc;
        doc.loadXml("<a><b></a>");
        doc.loadXml("<!DOCTYPE r [<!ENTITY x SYSTEM 'file:///etc/hostname'>]><r>&x;</r>");
        // Loads a valid document first, so that the two failures below come from the expressions,
        // not from an empty document.
        doc.loadXml("<a/>");
        doc.selectNodes("/a[");
        doc.selectNodes("unknown(/a)");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
