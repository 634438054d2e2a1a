// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// The converter window ("Çevirici"), headless: opened with Ctrl+K and the grid's "Çevir…" for the
// current row's currency, worked from the keyboard alone, read as a screen reader reads it, its
// line copied, and following each new bulletin the main window loads. No request leaves the
// process: the rates come from a fixture and the start-up fetch never runs.
#include <memory>
#include <string>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include "app/startup.h"
#include "converter/converterwindow.h"
#include "main/mainunit.h"
#include "window/windowcommands.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/statuslabel.h"
#include "support/fixtures.h"
#include "support/qtestmain.h"
#include "support/shownerrors.h"
#include "support/windowtest.h"

using testsupport::ShownErrors;

namespace {

// 21 currencies, bulletin 28.09.2026 (2026/182); JPY (row 11) is quoted per 100, RON has no
// banknote rates.
const std::string &todayDocument()
{
    static const std::string document = testsupport::readFixture("today.xml");
    return document;
}
constexpr int kJpyRow = 11;

// The next day's bulletin: other rates, and no JPY.
constexpr char kNextDocument[] = R"(<Tarih_Date Tarih="29.09.2026" Bulten_No="2026/183">
  <Currency CurrencyCode="USD"><Unit>1</Unit><Isim>ABD DOLARI</Isim><ForexBuying>50</ForexBuying></Currency>
  <Currency CurrencyCode="EUR"><Unit>1</Unit><Isim>EURO</Isim><ForexBuying>56</ForexBuying></Currency>
</Tarih_Date>)";

QString accessibleName(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// The name of the label a screen reader reads a control by.
QString labelOf(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    if (!face)
        return {};
    const auto labels = face->relations(QAccessible::Label);
    return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
}

QString valueOf(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Value) : QString();
}

QStringList codes(const QComboBox &box)
{
    QStringList list;
    for (int i = 0; i < box.count(); ++i)
        list.append(box.itemData(i).toString());
    return list;
}

} // namespace

class TestConverter : public QObject
{
    Q_OBJECT

private:
    ShownErrors m_shown;

    // A window with today's rates, shown and active, the grid on `row`.
    static std::unique_ptr<TSelvoranForm> formWithRates(int row)
    {
        auto form = windowtest::quietForm();
        form->LoadRates(todayDocument());
        form->DSKurlar.setCurrentRow(row);
        if (!windowtest::showAndActivate(*form))
            return nullptr;
        form->DBGridKurlar->setFocus();
        return form;
    }

private slots:
    void init()
    {
        m_shown.clear();
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    }
    void cleanup() { QCOMPARE(m_shown.texts(), QStringList()); }

    // Ctrl+K opens the converter for the row's currency into lira at "Döviz Alış": 1 JPY is a
    // hundredth of the quoted rate. Each change of the amount, the currencies or the rate kind
    // gives a new line; "Kopyala" copies it; a blank banknote rate says so and leaves nothing to
    // copy.
    void convertsTheRowsCurrency()
    {
        const auto form = formWithRates(kJpyRow);
        QVERIFY(form);
        QVERIFY(!form->converter());
        QTest::keyClick(form->DBGridKurlar, Qt::Key_K, Qt::ControlModifier);
        ConverterWindow *converter = form->converter();
        QVERIFY(converter);
        QVERIFY(converter->isVisible());
        QCOMPARE(converter->windowTitle(), u"Çevirici"_qs);
        QCOMPARE(converter->fromBox->currentData().toString(), u"JPY"_qs);
        QCOMPARE(converter->toBox->currentData().toString(), u"TRY"_qs);
        QCOMPARE(converter->kindBox->currentText(), u"Döviz Alış"_qs);
        QCOMPARE(converter->kindBox->count(), 4);
        QCOMPARE(converter->resultLine(),
                 u"1 JPY = 0,3105 TRY — TCMB Döviz Alış 31,0524 (100 JPY), bülten 28.09.2026 (2026/182)"_qs);

        converter->amountBox->selectAll();
        QTest::keyClicks(converter->amountBox, u"1.000"_qs);
        const QString line = u"1.000 JPY = 310,52 TRY — TCMB Döviz Alış 31,0524 (100 JPY), bülten 28.09.2026 (2026/182)"_qs;
        QCOMPARE(converter->resultLine(), line);
        // An amount pasted from right-to-left text brings a direction mark along: the same line.
        converter->amountBox->selectAll();
        converter->amountBox->insert(u"\u200F1.000"_qs); // as a paste puts it in
        QCOMPARE(converter->resultLine(), line);
        QGuiApplication::clipboard()->clear();
        QVERIFY(converter->copyButton->isEnabled());
        QTest::mouseClick(converter->copyButton, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), line);

        converter->kindBox->setCurrentIndex(2);
        QCOMPARE(converter->resultLine(),
                 u"1.000 JPY = 309,38 TRY — TCMB Efektif Alış 30,9375 (100 JPY), bülten 28.09.2026 (2026/182)"_qs);
        converter->toBox->setCurrentIndex(converter->toBox->findData(u"USD"_qs));
        QCOMPARE(converter->resultLine(), u"1.000 JPY = 6,33 USD — TCMB Efektif Alış JPY 30,9375 (100 JPY), "
                                          "USD 48,8665, bülten 28.09.2026 (2026/182)"_qs);
        converter->fromBox->setCurrentIndex(converter->fromBox->findData(u"RON"_qs));
        QCOMPARE(converter->resultLine(), u"Bu bültende RON için Efektif Alış kuru yok."_qs);
        QVERIFY(!converter->copyButton->isEnabled());

        // Ctrl+K again, on another row, brings the same window to that row's currency.
        converter->close();
        form->DSKurlar.setCurrentRow(0);
        QTest::keyClick(form->DBGridKurlar, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(form->converter(), converter);
        QVERIFY(converter->isVisible());
        QCOMPARE(converter->fromBox->currentData().toString(), u"USD"_qs);
        QCOMPARE(converter->toBox->currentData().toString(), u"TRY"_qs);
        QCOMPARE(converter->resultLine(),
                 u"1.000 USD = 48.866,50 TRY — TCMB Efektif Alış 48,8665, bülten 28.09.2026 (2026/182)"_qs);
    }

    // "Çevir…" in the grid's menu opens it too; the lists hold the lira and the bulletin's
    // currencies, each with its name.
    void opensFromTheGridsMenu()
    {
        const auto form = formWithRates(3);
        QMenu *menu = form->commands()->openGridMenu(QPoint(40, 30));
        QAction *convert = form->commands()->convert;
        QVERIFY(menu->actions().contains(convert));
        QCOMPARE(convert->text(), u"Çevir…"_qs);
        convert->trigger();
        menu->close();
        ConverterWindow *converter = form->converter();
        QVERIFY(converter && converter->isVisible());
        QCOMPARE(converter->fromBox->currentText(), u"EUR — EURO"_qs);
        QCOMPARE(converter->toBox->itemText(0), u"TRY — TÜRK LİRASI"_qs);
        QCOMPARE(codes(*converter->fromBox).size(), 1 + 21);
        QCOMPARE(codes(*converter->toBox), codes(*converter->fromBox));
        // The converter may be resized; the main window keeps its fixed size.
        QVERIFY(converter->minimumSize() != converter->maximumSize());
        QCOMPARE(form->minimumSize(), form->maximumSize());
    }

    // From the keyboard alone: the amount has the focus, Tab goes through every control and the
    // result, each label's letter (Alt+H) reaches its box, typing a code picks a currency, Enter
    // copies, Esc closes. A screen reader hears each control's name and the result line.
    void keyboardAndScreenReader()
    {
        const auto form = formWithRates(0);
        QTest::keyClick(form->DBGridKurlar, Qt::Key_K, Qt::ControlModifier);
        ConverterWindow *converter = form->converter();
        QVERIFY(converter);
        QApplication::setActiveWindow(converter);
        QVERIFY(QTest::qWaitForWindowActive(converter));
        QCOMPARE(QApplication::focusWidget(), converter->amountBox);

        const QList<QWidget *> cycle{converter->fromBox,     converter->toBox,       converter->kindBox,
                                     converter->resultLabel, converter->copyButton,  converter->closeButton,
                                     converter->amountBox};
        for (QWidget *next : cycle) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }

        QTest::keyClick(converter, Qt::Key_H, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), converter->toBox);
        QTest::keyClicks(converter->toBox, u"EUR"_qs);
        QCOMPARE(converter->toBox->currentData().toString(), u"EUR"_qs);
        QCOMPARE(converter->resultLine(),
                 u"1 USD = 0,8790 EUR — TCMB Döviz Alış USD 48,9008, EUR 55,6307, bülten 28.09.2026 (2026/182)"_qs);

        // A list is read by its label and its choice (on Linux a combo box's name is its text).
        QCOMPARE(accessibleName(converter->amountBox), u"Tutar"_qs);
        QCOMPARE(labelOf(converter->amountBox), u"Tutar:"_qs);
        QCOMPARE(labelOf(converter->fromBox), u"Kaynak:"_qs);
        QCOMPARE(labelOf(converter->toBox), u"Hedef:"_qs);
        QCOMPARE(labelOf(converter->kindBox), u"Kur türü:"_qs);
        QCOMPARE(valueOf(converter->toBox), u"EUR — EURO"_qs);
        QCOMPARE(valueOf(converter->kindBox), u"Döviz Alış"_qs);
        QCOMPARE(accessibleName(converter->copyButton), u"Kopyala"_qs);
        QCOMPARE(accessibleName(converter->resultLabel), converter->resultLine());

        QGuiApplication::clipboard()->clear();
        QTest::keyClick(converter, Qt::Key_T, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), converter->amountBox);
        QTest::keyClick(converter->amountBox, Qt::Key_Return);
        QCOMPARE(QGuiApplication::clipboard()->text(), converter->resultLine());

        QTest::keyClick(converter->amountBox, Qt::Key_Escape);
        QVERIFY(!converter->isVisible());
    }

    // An open converter follows the bulletin the main window shows: the new rates and bulletin in
    // its line, the new currencies in its lists; a currency chosen that the new bulletin lacks
    // gives way to the lira.
    void followsTheBulletinShown()
    {
        const auto form = formWithRates(0);
        // Ctrl+K from anywhere in the window: here the URL box, whose text stays.
        form->EditURL->setFocus();
        form->EditURL->setCursorPosition(3);
        const QString url = form->EditURL->text();
        QTest::keyClick(form->EditURL, Qt::Key_K, Qt::ControlModifier);
        ConverterWindow *converter = form->converter();
        QVERIFY(converter && converter->isVisible());
        QCOMPARE(form->EditURL->text(), url);
        converter->fromBox->setCurrentIndex(converter->fromBox->findData(u"EUR"_qs));
        converter->toBox->setCurrentIndex(converter->toBox->findData(u"JPY"_qs));

        form->LoadRates(kNextDocument);
        QCOMPARE(codes(*converter->fromBox), (QStringList{u"TRY"_qs, u"USD"_qs, u"EUR"_qs}));
        QCOMPARE(converter->fromBox->currentData().toString(), u"EUR"_qs);
        QCOMPARE(converter->toBox->currentData().toString(), u"TRY"_qs);
        QCOMPARE(converter->resultLine(), u"1 EUR = 56,00 TRY — TCMB Döviz Alış 56,0000, bülten 29.09.2026 (2026/183)"_qs);

        form->LoadRates(todayDocument());
        QCOMPARE(converter->fromBox->count(), 1 + 21);
        QCOMPARE(converter->resultLine(), u"1 EUR = 55,63 TRY — TCMB Döviz Alış 55,6307, bülten 28.09.2026 (2026/182)"_qs);
    }
};

SELVORAN_QTEST_MAIN(TestConverter, setUpApplication)

#include "tst_converter.moc"
