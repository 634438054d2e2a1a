// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QLocale>

#include "platform/core/exception.h"
#include "platform/data/spreadsheettext.h"
#include "platform/data/table.h"
#include "support/messageof.h"

using namespace platform::data;
using testsupport::messageOf;

namespace {

// A small table of the three column types.
void defineColumns(Table &table)
{
    // The third member is the size: the String column keeps at most three characters, as the cut
    // of "İSVİÇRE" to "İSV" below shows, while the numeric columns pass 0 and the fourth member,
    // the display format, is left empty for them.
    table.addField({"Kod", FieldType::String, 3, {}});
    table.addField({"Birim", FieldType::Integer, 0, {}});
    // displayText follows this format with four decimals and grouping: 1234.5678 reads
    // "1.234,5678" in the Turkish locale and "1,234.5678" in US English.
    table.addField({"Kur", FieldType::Float, 0, "#,####0.0000"});
}

// Goes through append, the field writes, then post, the order the table needs: a field write or a
// post outside an append throws. After post the posted row becomes the current one.
void appendRow(Table &table, const std::string &code, int unit, double rate)
{
    table.append();
    table.fieldByName("Kod").setAsString(code);
    table.fieldByName("Birim").setAsInteger(unit);
    table.fieldByName("Kur").setAsFloat(rate);
    table.post();
}

// Records what a table tells, as short words.
struct Recorder : TableObserver
{
    // The tests compare the whole list, so both the order and the count of notices are checked.
    std::vector<std::string> events;
    void dataReset() override { events.push_back("reset"); }
    void currentRowChanged(int row) override { events.push_back("current " + std::to_string(row)); }
    void activeChanged(bool active) override { events.push_back(active ? "open" : "closed"); }
};

TEST(Table, DescribesItsColumnsAndNamesFieldObjectsAfterItself)
{
    Table table("Kurlar");
    defineColumns(table);
    ASSERT_EQ(table.fieldCount(), 3);
    // A field object's name is the table's name followed by the field's name: "Kurlar" and "Kod"
    // give "KurlarKod".
    EXPECT_EQ(table.field(0).name(), "KurlarKod");
    EXPECT_EQ(table.field(0).fieldName(), "Kod");
    EXPECT_EQ(table.field(0).type(), FieldType::String);
    EXPECT_EQ(table.field(0).size(), 3);
    EXPECT_EQ(table.field(1).type(), FieldType::Integer);
    EXPECT_EQ(table.field(2).type(), FieldType::Float);
    EXPECT_EQ(table.field(2).displayFormat(), "#,####0.0000");
    EXPECT_EQ(&table.fieldByName("Birim"), &table.field(1));
    EXPECT_EQ(table.findField("Yok"), nullptr);
    EXPECT_EQ(messageOf([&] { table.fieldByName("Yok"); }), "Kurlar: 'Yok' alanı bulunamadı");
    // A second field named "Kod" is refused whatever its size, and any field added once the table
    // is open is refused too.
    EXPECT_THROW(table.addField({"Kod", FieldType::String, 5, {}}), platform::Exception);
    table.open();
    EXPECT_THROW(table.addField({"Yeni", FieldType::Integer, 0, {}}), platform::Exception);
}

TEST(Table, KeepsRowsInPostOrderWithNullsAndCutStrings)
{
    Table table("T");
    defineColumns(table);
    table.open();
    EXPECT_TRUE(table.isEmpty());
    appendRow(table, "USD", 1, 48.9008);
    // This row posts only "Kod", so its "Birim" and "Kur" stay null. This is what isNull(1, 1) and
    // isNull(1, 2) check below.
    table.append();
    table.fieldByName("Kod").setAsString("İSVİÇRE"); // cut to three characters, not bytes
    table.post();
    appendRow(table, "JPY", 100, 31.0524);

    ASSERT_EQ(table.rowCount(), 3);
    EXPECT_EQ(std::get<std::string>(table.value(0, 0)), "USD");
    EXPECT_EQ(std::get<std::int32_t>(table.value(2, 1)), 100);
    EXPECT_EQ(std::get<double>(table.value(2, 2)), 31.0524);
    EXPECT_EQ(std::get<std::string>(table.value(1, 0)), "İSV");
    EXPECT_TRUE(table.isNull(1, 1));
    EXPECT_TRUE(table.isNull(1, 2));
    EXPECT_FALSE(table.isNull(0, 2));
    // outside the table: null, no fault
    EXPECT_TRUE(table.isNull(3, 0));
    EXPECT_TRUE(table.isNull(0, 3));
    EXPECT_TRUE(table.isNull(-1, 0));
    // displayText of a cell outside the table is an empty string rather than a fault.
    EXPECT_EQ(table.displayText(5, 5), QString());
}

TEST(Table, RefusesWritesOutsideAnAppendAndOfTheWrongType)
{
    Table table("T");
    defineColumns(table);
    EXPECT_THROW(table.append(), platform::Exception); // closed
    table.open();
    // The table is open but not appending, so both a field write and a post throw.
    EXPECT_THROW(table.fieldByName("Kod").setAsString("X"), platform::Exception);
    EXPECT_THROW(table.post(), platform::Exception);
    table.append();
    // Types are checked strictly. A float into Integer, an integer into String and a string into
    // Integer all throw. Only an integer into a Float column is taken, as 2.0.
    EXPECT_THROW(table.fieldByName("Birim").setAsFloat(1.5), platform::Exception);
    EXPECT_THROW(table.fieldByName("Kod").setAsInteger(1), platform::Exception);
    EXPECT_THROW(table.fieldByName("Birim").setAsString("1"), platform::Exception);
    table.fieldByName("Kur").setAsInteger(2); // an integer is a fine double
    table.post();
    EXPECT_EQ(std::get<double>(table.value(0, 2)), 2.0);
    // an append abandoned by cancel leaves nothing
    table.append();
    table.fieldByName("Kod").setAsString("X");
    table.cancel();
    EXPECT_EQ(table.rowCount(), 1);
}

TEST(Table, CursorMovesWithAtStartAndAtEndStates)
{
    Table table("T");
    defineColumns(table);
    table.open();
    // An open table with no rows has no current row (-1) and is both at its start and at its end.
    // first, next and last leave it so.
    EXPECT_EQ(table.currentRow(), -1);
    EXPECT_TRUE(table.bof());
    EXPECT_TRUE(table.eof());
    table.first();
    table.next();
    table.last();
    EXPECT_EQ(table.currentRow(), -1);

    appendRow(table, "A", 1, 1);
    appendRow(table, "B", 2, 2);
    appendRow(table, "C", 3, 3);
    EXPECT_EQ(table.currentRow(), 2); // the posted row

    struct Step
    {
        void (Table::*move)();
        int row;
        bool bof;
        bool eof;
    };
    // bof and eof come only from first, from last, or from a move that cannot go on, such as prior
    // at row 0 or next at the last row. A move that lands on another row clears both, so prior
    // from 1 to 0 still reads bof false.
    const Step steps[] = {
        {&Table::first, 0, true, false}, {&Table::prior, 0, true, false}, {&Table::next, 1, false, false},
        {&Table::next, 2, false, false}, {&Table::next, 2, false, true},  {&Table::last, 2, false, true},
        {&Table::prior, 1, false, false}, {&Table::prior, 0, false, false}, {&Table::prior, 0, true, false},
    };
    int i = 0;
    for (const Step &step : steps) {
        (table.*step.move)();
        EXPECT_EQ(table.currentRow(), step.row) << "step " << i;
        EXPECT_EQ(table.bof(), step.bof) << "step " << i;
        EXPECT_EQ(table.eof(), step.eof) << "step " << i;
        ++i;
    }

    table.moveTo(1);
    EXPECT_EQ(table.currentRow(), 1);
    EXPECT_FALSE(table.bof());
    EXPECT_FALSE(table.eof());
    EXPECT_EQ(table.fieldByName("Kod").value(), Value(std::string("B")));
    EXPECT_EQ(table.fieldByName("Birim").value(), Value(std::int32_t{2}));
    // A row past the end lands on the last row: 99 gives 2.
    table.moveTo(99);
    EXPECT_EQ(table.currentRow(), 2);
    // reading another row leaves the current row where it is
    EXPECT_EQ(table.displayText(0, 0), "A");
    EXPECT_EQ(table.currentRow(), 2);

    // The rows go while the table stays open. There is no current row, and the fields then read
    // null.
    table.emptyTable();
    EXPECT_EQ(table.currentRow(), -1);
    EXPECT_TRUE(table.bof() && table.eof());
    EXPECT_TRUE(table.fieldByName("Kod").isNull());
}

TEST(Table, DisplaysValuesInTheUsersLocale)
{
    Table table("T");
    defineColumns(table);
    table.open();
    appendRow(table, "USD", 100000, 1234.5678);
    table.append();
    table.post();

    // Each locale is paired with the text the "Kur" column must show for 1234.5678 in it.
    const struct
    {
        QLocale locale;
        const char *rate;
    } locales[] = {{QLocale(QLocale::Turkish, QLocale::Turkey), "1.234,5678"},
                   {QLocale(QLocale::English, QLocale::UnitedStates), "1,234.5678"}};
    for (const auto &l : locales) {
        QLocale::setDefault(l.locale);
        EXPECT_EQ(table.displayText(0, 0), "USD");
        EXPECT_EQ(table.displayText(0, 1), "100000"); // integers are plain decimal
        EXPECT_EQ(table.displayText(0, 2), l.rate);
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(table.displayText(1, column), QString()) << column; // null shows empty
    }
    // Puts back the C locale so later tests do not read numbers in the last locale set here.
    QLocale::setDefault(QLocale::c());
}

TEST(Table, TellsObserversOnceAtTheOutermostResume)
{
    Table table("T");
    defineColumns(table);
    Recorder recorder;
    table.addObserver(&recorder);

    // disableControls nests. Two calls need two enableControls before observers hear anything, and
    // what changed meanwhile is told once: open, reset, then the current row.
    table.disableControls();
    table.disableControls();
    table.open();
    appendRow(table, "A", 1, 1);
    appendRow(table, "B", 2, 2);
    table.first();
    table.enableControls();
    EXPECT_TRUE(recorder.events.empty());
    table.enableControls();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "reset", "current 0"}));

    recorder.events.clear();
    table.next();
    table.next(); // at the end already: no move
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"current 1"}));

    recorder.events.clear();
    {
        // The guard keeps controls disabled for its scope. The emptying is told only when the
        // scope ends, as a reset followed by current -1.
        ControlsDisabler guard(table);
        table.emptyTable();
    }
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"reset", "current -1"}));

    // a resume with nothing changed tells nothing; an extra resume is harmless
    recorder.events.clear();
    table.disableControls();
    table.enableControls();
    table.enableControls();
    EXPECT_TRUE(recorder.events.empty());
    // The extra enableControls leaves the controls enabled rather than failing.
    EXPECT_FALSE(table.controlsDisabled());

    // Closing drops the rows, so "closed" is followed by a reset and current -1.
    table.close();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"closed", "reset", "current -1"}));

    // Once the recorder is removed, opening the table reaches it no more.
    table.removeObserver(&recorder);
    recorder.events.clear();
    table.open();
    EXPECT_TRUE(recorder.events.empty());
}

TEST(Table, RefreshIsAlwaysRefused)
{
    Table table("CDSKurlar");
    defineColumns(table);
    table.open();
    // With no row ever posted, refresh still fails. Its message starts with the table's name but
    // differs from the one given once rows were posted.
    const std::string before = messageOf([&] { table.refresh(); });
    EXPECT_EQ(before.rfind("CDSKurlar: ", 0), 0u);
    EXPECT_NE(before, "CDSKurlar: Must apply updates before refreshing data");

    appendRow(table, "A", 1, 1);
    EXPECT_EQ(messageOf([&] { table.refresh(); }), "CDSKurlar: Must apply updates before refreshing data");
    // once rows were posted, emptying the table does not change that
    table.emptyTable();
    EXPECT_EQ(messageOf([&] { table.refresh(); }), "CDSKurlar: Must apply updates before refreshing data");
}

TEST(Table, CloseDropsTheRowsAndOpenStartsEmpty)
{
    Table table("T");
    defineColumns(table);
    table.open();
    appendRow(table, "A", 1, 1);
    table.open(); // already open: nothing changes
    EXPECT_EQ(table.rowCount(), 1);
    table.close();
    EXPECT_FALSE(table.active());
    EXPECT_EQ(table.rowCount(), 0);
    // Emptying a closed table throws. Opening it again starts with no rows.
    EXPECT_THROW(table.emptyTable(), platform::Exception);
    table.open();
    EXPECT_TRUE(table.active());
    EXPECT_TRUE(table.isEmpty());
}

// A text cell that a spreadsheet would run as a formula is guarded with an apostrophe, for the
// CSV and the clipboard alike; a number's text, negative or not, stays a number. For a paste, a
// tab or line break inside becomes a blank.
TEST(SpreadsheetText, GuardsFormulasInTextCellsOnly)
{
    // Each case holds a cell's text and column type, what guardFormula must return, and what
    // pasteCell must return. An apostrophe goes before String text starting with =, +, -, @, a tab
    // or a carriage return; pasteCell also turns tabs and line breaks into blanks, so "\t=1"
    // pastes as "' =1".
    struct Case
    {
        QString text;
        FieldType type;
        QString guarded;
        QString pasted;
    } const cases[] = {
        {u"=HYPERLINK(\"http://x\")"_qs, FieldType::String, u"'=HYPERLINK(\"http://x\")"_qs, u"'=HYPERLINK(\"http://x\")"_qs},
        {u"+cmd|' /C calc'!A0"_qs, FieldType::String, u"'+cmd|' /C calc'!A0"_qs, u"'+cmd|' /C calc'!A0"_qs},
        {u"+90"_qs, FieldType::String, u"'+90"_qs, u"'+90"_qs},
        {u"-2+3"_qs, FieldType::String, u"'-2+3"_qs, u"'-2+3"_qs},
        {u"@SUM(A1)"_qs, FieldType::String, u"'@SUM(A1)"_qs, u"'@SUM(A1)"_qs},
        {u"\t=1"_qs, FieldType::String, u"'\t=1"_qs, u"' =1"_qs},
        {u"\r=1"_qs, FieldType::String, u"'\r=1"_qs, u"' =1"_qs},
        {u"ABD DOLARI"_qs, FieldType::String, u"ABD DOLARI"_qs, u"ABD DOLARI"_qs},
        {u"A=B"_qs, FieldType::String, u"A=B"_qs, u"A=B"_qs},
        {u"İKİ\nSATIR\tSEKME"_qs, FieldType::String, u"İKİ\nSATIR\tSEKME"_qs, u"İKİ SATIR SEKME"_qs},
        {QString(), FieldType::String, QString(), QString()},
        {u"-2,2500"_qs, FieldType::Float, u"-2,2500"_qs, u"-2,2500"_qs},
        {u"-1"_qs, FieldType::Integer, u"-1"_qs, u"-1"_qs},
    };
    // Both functions get every case. The cell's text is streamed after each check to name the case
    // that failed.
    for (const Case &c : cases) {
        EXPECT_EQ(guardFormula(c.text, c.type), c.guarded) << c.text.toStdString();
        EXPECT_EQ(pasteCell(c.text, c.type), c.pasted) << c.text.toStdString();
    }
}

} // namespace
