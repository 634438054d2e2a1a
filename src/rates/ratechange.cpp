// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "rates/ratechange.h"

#include <cmath>
#include <string>
#include <unordered_map>

#include "rates/bulletindate.h"
#include "platform/text/formatsettings.h"

using platform::data::Value;
using Row = std::array<Value, kRateColumnCount>;

namespace {

// Half of the last digit the grid shows: a smaller change looks like none.
constexpr double kShownPrecision = 0.00005;

// Only a double counts as a rate; an integer, a string or a null value gives nothing.
std::optional<double> numberOf(const Value &value)
{
    if (const auto *number = std::get_if<double>(&value))
        return *number;
    return std::nullopt;
}

} // namespace

// A zero or negative unit gives nothing, so compareRates never divides by a unit of zero.
std::optional<int> unitOf(const Value &value)
{
    if (const auto *unit = std::get_if<std::int32_t>(&value); unit && *unit > 0)
        return *unit;
    return std::nullopt;
}

QString rateText(double rate, const QLocale &locale)
{
    return QString::fromStdString(platform::text::formatFloat(rate, kRateDisplayFormat, locale));
}

QString signedRateText(double change, const QLocale &locale)
{
    // A change below half the last shown digit is written as a plain zero with no sign, so
    // -0.00003 never shows as "-0,0000".
    if (std::fabs(change) < kShownPrecision)
        return rateText(0.0, locale);
    return (change > 0 ? QStringLiteral("+") : QStringLiteral("-")) + rateText(std::fabs(change), locale);
}

QString signedPercentText(double percent, const QLocale &locale)
{
    // A zero percent is given "+".
    const QString sign = percent < 0 ? QStringLiteral("-") : QStringLiteral("+");
    return sign + u'%' + QString::fromStdString(platform::text::formatFloat(std::fabs(percent), "0.00", locale));
}

std::vector<RateChange> compareRates(const RatesDocument &current, const RatesDocument &previous)
{
    std::unordered_map<std::string, const Row *> before;
    for (const auto &row : previous.rows) {
        // emplace does nothing for a code already in the map, so a duplicate code keeps its first
        // row.
        if (const auto *code = std::get_if<std::string>(&row[DovizKodu]))
            before.emplace(*code, &row); // the first row of a code counts
    }
    std::vector<RateChange> changes;
    for (std::size_t r = 0; r < current.rows.size(); ++r) {
        const auto &row = current.rows[r];
        const auto *code = std::get_if<std::string>(&row[DovizKodu]);
        const auto match = code ? before.find(*code) : before.end();
        if (match == before.end())
            continue;
        const auto &old = *match->second;
        const std::optional<int> unit = unitOf(row[Birim]);
        const std::optional<int> oldUnit = unitOf(old[Birim]);
        // When a unit is present on only one day the two rates can't be compared per unit, so the
        // currency is skipped. When it is missing on both days, the rates are compared as they
        // stand.
        if (unit.has_value() != oldUnit.has_value())
            continue;
        const bool convert = unit && *unit != *oldUnit;
        for (RateColumn column : kRateKinds) {
            const std::optional<double> now = numberOf(row[column]);
            const std::optional<double> then = numberOf(old[column]);
            if (!now || !then)
                continue;
            RateChange change;
            change.row = static_cast<int>(r);
            change.column = column;
            // For example, a previous rate of 0.3 for unit 1 against a current unit of 100 gives
            // 0.3 / 1 * 100 = 30.
            change.previous = convert ? *then / *oldUnit * *unit : *then;
            change.change = *now - change.previous;
            // With a previous rate of zero there is no percent. Taking the absolute value of the
            // previous rate makes the percent's sign follow the change.
            if (change.previous != 0.0)
                change.percent = change.change / std::fabs(change.previous) * 100.0;
            // Below the threshold `move` stays Same, which agrees with signedRateText writing such
            // a change as zero.
            if (std::fabs(change.change) >= kShownPrecision)
                change.move = change.change > 0 ? RateMove::Up : RateMove::Down;
            if (convert)
                change.convertedTo = *unit;
            // The changes come in the current rows' order, and within a row in kRateKinds order.
            changes.push_back(change);
        }
    }
    return changes;
}

namespace {

// "+0,0888 (+%0,18)": the change, and its percent when there is one.
QString amountText(const RateChange &change, const QLocale &locale)
{
    QString text = signedRateText(change.change, locale);
    if (change.percent)
        text += QStringLiteral(" (%1)").arg(signedPercentText(*change.percent, locale));
    return text;
}

} // namespace

QString moveText(const RateChange &change, const QLocale &locale)
{
    switch (change.move) {
    case RateMove::Up: return QStringLiteral("yükseldi: ") + amountText(change, locale);
    case RateMove::Down: return QStringLiteral("düştü: ") + amountText(change, locale);
    case RateMove::Same: break;
    }
    return QStringLiteral("değişmedi");
}

QString changeLine(const QString &code, const RateChange &change, QDate previousDay, const QLocale &locale)
{
    // When nothing moved, the line says "değişim yok" instead of giving a signed zero.
    const QString amount = change.move == RateMove::Same ? QStringLiteral("değişim yok") : amountText(change, locale);
    return QStringLiteral("%1 %2: %3, önceki bülten %4")
        .arg(code, QString::fromUtf16(kRateColumns[change.column].title), amount, dateText(previousDay));
}

QString changeText(const RateChange &change, QDate previousDay, const QLocale &locale)
{
    QString text = QStringLiteral("Önceki bülten %1: %2").arg(dateText(previousDay), rateText(change.previous, locale));
    if (change.convertedTo)
        text += QStringLiteral(" (%1 birim için)").arg(locale.toString(*change.convertedTo));
    if (change.move == RateMove::Same)
        return text + QStringLiteral(" — değişim yok");
    return text + QStringLiteral(" — değişim %1").arg(amountText(change, locale));
}

BulletinNotice newBulletinNotice(const RatesDocument &fresh, const RatesDocument &before, const QStringList &codes,
                                 const QLocale &locale)
{
    // Each wanted code is looked up among the fresh rows. The first row with that code is used,
    // and a code that no row carries adds no part.
    const std::vector<RateChange> changes = compareRates(fresh, before);
    QStringList parts;
    for (const QString &wanted : codes) {
        const std::string code = wanted.toStdString();
        for (std::size_t r = 0; r < fresh.rows.size(); ++r) {
            const Row &row = fresh.rows[r];
            const auto *rowCode = std::get_if<std::string>(&row[DovizKodu]);
            if (!rowCode || *rowCode != code)
                continue;
            const std::optional<double> rate = numberOf(row[DovizSatis]);
            // A matching row without a selling rate ends the search, so that code is left out of
            // the body.
            if (!rate)
                break;
            QString part = wanted + u' ' + rateText(*rate, locale);
            for (const RateChange &change : changes) {
                // Only this row's selling-rate change gives an arrow, and only when it moved and
                // has a percent.
                if (change.row != static_cast<int>(r) || change.column != DovizSatis || change.move == RateMove::Same
                    || !change.percent)
                    continue;
                // The leading sign is dropped so that "+%0,10" becomes "%0,10" after the arrow.
                const QString percent = signedPercentText(*change.percent, locale).mid(1); // the arrow is the sign
                part += (change.move == RateMove::Up ? QStringLiteral(" ▲") : QStringLiteral(" ▼")) + percent;
            }
            parts << part;
            break;
        }
    }
    // A date that reads is written as dateText writes it; otherwise the bulletin's raw text is
    // shown.
    const QString day = bulletinDate(fresh.bulletin.tarih).has_value()
                            ? dateText(*bulletinDate(fresh.bulletin.tarih))
                            : QString::fromStdString(fresh.bulletin.tarih);
    // trimmed() removes the trailing blank that an empty bulletin date would leave in the title.
    return BulletinNotice{QStringLiteral("Yeni bülten %1").arg(day).trimmed(), parts.join(QStringLiteral(" · "))};
}
