// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's controls: where each sits, its name, and what a screen reader hears of it.
#include "main/mainunit.h"

#include <algorithm>
#include <limits>

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include "rates/ratesaddress.h"
#include "window/windowfont.h"
#include "window/windowlook.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/dbnavigator.h"
#include "platform/ui/linklabel.h"
#include "platform/ui/statuslabel.h"

namespace {

constexpr int kClientWidth = 641;
constexpr int kClientHeight = 347;
constexpr int kLinkRight = 625; // the link's right edge lines up with the grid's
constexpr int kChangeLineTop = 307; // between the grid's bottom (305) and the bulletin line (320)

// `object`, named `name` for tests and accessibility tools to find.
template <class Object>
Object *named(Object *object, const char *name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

} // namespace

void TSelvoranForm::createControls()
{
    setObjectName(QStringLiteral("SelvoranForm"));
    setWindowTitle(QStringLiteral("Selvoran"));
    // Fixed size, title bar with system menu, minimize and close; no maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    setFont(windowFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);

    Label1 = named(new QLabel(QStringLiteral("TCMB Kur URL"), this), "Label1");
    // At least 68 wide; wider where the face needs it, so the caption is never cut.
    Label1->setGeometry(16, 16, std::max(68, QFontMetrics(windowFont()).horizontalAdvance(Label1->text()) + 1), 13);

    EditURL = named(new QLineEdit(QString::fromLatin1(kInitialURL), this), "EditURL");
    EditURL->setGeometry(104, 16, 281, 21);
    // A pasted URL is never cut short without a word: the box takes any length.
    EditURL->setMaxLength(std::numeric_limits<int>::max());
    EditURL->setAccessibleName(QStringLiteral("TCMB Kur URL"));
    EditURL->setAccessibleDescription(QStringLiteral("Kurların alınacağı adres ya da bülten günü"));
    EditURL->setPlaceholderText(QStringLiteral("Adres ya da tarih (GG.AA.YYYY)"));
    EditURL->setToolTip(QStringLiteral("Kurların adresi ya da bir gün: GG.AA.YYYY, G.A.YYYY, GG.AA.YY, GG/AA/YYYY,\n"
                                       "GG-AA-YYYY, YYYY-AA-GG, \"bugün\" veya \"dün\".\n"
                                       "Tatil günü için önceki bülten gelir. Takvim: Ctrl+D"));
    Label1->setBuddy(EditURL);

    ButtonFetch = named(new QPushButton(QStringLiteral("Getir"), this), "ButtonFetch");
    ButtonFetch->setGeometry(392, 16, 75, 25);
    ButtonFetch->setAccessibleName(QStringLiteral("Getir"));
    ButtonFetch->setAccessibleDescription(QStringLiteral("Kurları adresten getirir"));

    DBGridKurlar = named(new platform::ui::DBGrid(this), "DBGridKurlar");
    DBGridKurlar->setGeometry(16, 56, 609, 249);
    DBGridKurlar->setAccessibleName(QStringLiteral("Döviz kurları"));
    DBGridKurlar->setDataSource(&DSKurlar);
    setUpRateColumns(*DBGridKurlar, DSKurlar);

    DBNavigator1 = named(new platform::ui::DBNavigator(this), "DBNavigator1");
    DBNavigator1->setGeometry(16, 311, 125, 25);
    DBNavigator1->setAccessibleName(QStringLiteral("Satır gezgini"));
    // Its buttons move from row to row of the grid beside them, and say so.
    DBNavigator1->setHints({QStringLiteral("İlk satır"), QStringLiteral("Önceki satır"),
                            QStringLiteral("Sonraki satır"), QStringLiteral("Son satır"),
                            QStringLiteral("Satırları yenile")});
    DBNavigator1->setDataSource(&DSKurlar);

    const QUrl home(homePageURL());
    LabelHome = named(new platform::ui::LinkLabel(this), "LabelHome");
    LabelHome->setText(home.host());
    LabelHome->setToolTip(home.host());
    LabelHome->setAccessibleName(QStringLiteral("Ana sayfa: %1").arg(home.host()));
    // Left 560, width 65; a domain too long for that grows the label leftwards, so the text is
    // never cut and the right edge stays in line with the grid.
    const int linkWidth = std::max(65, QFontMetrics(windowFont()).horizontalAdvance(LabelHome->text()) + 1);
    LabelHome->setGeometry(kLinkRight - linkWidth, 320, linkWidth, 13);

    // The bulletin's date and number fill the free space between the navigator and the link.
    LabelBulletin = named(new platform::ui::StatusLabel(this), "LabelBulletin");
    LabelBulletin->setGeometry(152, 320, LabelHome->x() - 8 - 152, 13);
    LabelBulletin->setPurpose(QStringLiteral("Bülten tarihi ve numarası"));
    // The current row's change since the previous bulletin, read without hovering: on the line
    // above the bulletin's, under the grid it speaks of.
    LabelChange = named(new platform::ui::StatusLabel(this), "LabelChange");
    LabelChange->setGeometry(LabelBulletin->x(), kChangeLineTop, LabelBulletin->width(), 13);
    LabelChange->setPurpose(QStringLiteral("Geçerli satırın önceki bültene göre değişimi"));
    setTabOrder(EditURL, ButtonFetch);
    setTabOrder(ButtonFetch, DBGridKurlar);
    setTabOrder(DBGridKurlar, DBNavigator1);
    setTabOrder(DBNavigator1, LabelHome);
    EditURL->setFocus();
}
