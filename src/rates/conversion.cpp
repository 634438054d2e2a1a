// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "rates/conversion.h"

#include <algorithm>

#include <QLocale>
#include <QStringList>

#include "rates/bulletinlabel.h"
#include "rates/decimal.h"
#include "platform/data/table.h"
#include "platform/text/controls.h"

namespace {

// Results are rounded once, to this many decimals, unless they fall within ±1 (see converted).
constexpr int kDecimals = 2;
constexpr int kSmallDecimals = 4; // for results below 1
constexpr int kRateDecimals = 4;  // as the grid shows rates

QString kindTitle(RateColumn kind)
{
    // kRateColumns is indexed by the enum's value, so the enum's order must follow that table's
    // order.
    return QString::fromUtf16(kRateColumns[static_cast<std::size_t>(kind)].title);
}

// One foreign currency's side of a conversion: its rate and unit as exact decimals.
struct Quote
{
    QString code;
    Decimal rate;
    Decimal unit;
};

// The quote of `code` at `kind`, or the line that says why there is none.
std::optional<Quote> quoteOf(const RateSheet &sheet, const QString &code, RateColumn kind, QString &why)
{
    // A code that the sheet lacks is refused before its rate or unit is looked at.
    const RateSheet::Currency *currency = sheet.find(code);
    if (!currency) {
        why = QStringLiteral("Bu bültende %1 yok.").arg(code);
        return std::nullopt;
    }
    // rateKindIndex gives the slot of rates that rateSheetOf filled from that column.
    const std::optional<double> rate = currency->rates.at(rateKindIndex(kind));
    if (!rate) {
        why = QStringLiteral("Bu bültende %1 için %2 kuru yok.").arg(code, kindTitle(kind));
        return std::nullopt;
    }
    // The rate multiplies the amount (source side) or divides it (target side), so it must be
    // exact, non-zero and positive; a zero target rate would otherwise make the divisor zero.
    const std::optional<Decimal> exact = decimalFromDouble(*rate);
    if (!exact || exact->isZero() || exact->isNegative()) {
        why = QStringLiteral("Bu bültende %1 için %2 kuru kullanılamaz.").arg(code, kindTitle(kind));
        return std::nullopt;
    }
    // The unit divides on the source side, so a missing, zero or negative unit is refused.
    if (!currency->unit || *currency->unit <= 0) {
        why = QStringLiteral("Bu bültende %1 için birim kullanılamaz.").arg(code);
        return std::nullopt;
    }
    // The unit becomes a whole Decimal (scale 0), so unit.units is the unit count itself.
    return Quote{code, *exact, Decimal{*currency->unit, 0}};
}

// "48,9008", or "32,5000 (100 JPY)" for a rate of more than one unit; with the code first in a
// cross ("EUR 57,1234").
QString rateText(const Quote &quote, bool withCode, const QLocale &locale)
{
    QString text = formatDecimal(quote.rate, kRateDecimals, locale);
    if (withCode)
        text = quote.code + u' ' + text;
    // For example, JPY quoted per 100 shows "32,5000 (100 JPY)".
    if (quote.unit.units != 1)
        text += QStringLiteral(" (%1 %2)").arg(formatDecimal(quote.unit, 0, locale), quote.code);
    return text;
}

// The amount's exact value in the target currency, rounded once.
std::optional<Decimal> converted(const Decimal &amount, const std::optional<Quote> &from,
                                 const std::optional<Quote> &to)
{
    // Both legs are kept as one fraction, amount·fromRate·toUnit / (fromUnit·toRate), so rounding
    // happens only once. For 100 USD to JPY at 48,9008 per 1 USD and 32,5000 per 100 JPY, this is
    // 489008 / 32,5, which gives 15046,40.
    std::optional<Decimal> numerator = amount;
    Decimal denominator{1, 0};
    if (from) {
        // An empty product carries through to an empty result, which convert reports as an amount
        // too large to convert.
        numerator = product(*numerator, from->rate);
        denominator = from->unit;
    }
    // The target leg is skipped once the numerator has already failed.
    if (to && numerator) {
        numerator = product(*numerator, to->unit);
        const std::optional<Decimal> divisor = product(denominator, to->rate);
        if (!divisor)
            return std::nullopt;
        denominator = *divisor;
    }
    if (!numerator)
        return std::nullopt;
    std::optional<Decimal> result = roundedQuotient(*numerator, denominator, kDecimals);
    // A result below 1 keeps four decimals, also when two would round it to 0,00 or up to 1,00.
    // The rounding to two is asked first: four more digits may not fit for a large result.
    if (result && !numerator->isZero() && result->units <= 100 && result->units >= -100) {
        const std::optional<Decimal> small = roundedQuotient(*numerator, denominator, kSmallDecimals);
        // For example, 0,0041 stays at four decimals, but a quotient that rounds to 1,0000 (10000
        // units) keeps the two-decimal 1,00.
        if (small && small->units < 10000 && small->units > -10000)
            result = small;
    }
    return result;
}

// A failed conversion carries its reason as the line to show.
Conversion failure(const QString &why)
{
    return Conversion{false, why};
}

} // namespace

const RateSheet::Currency *RateSheet::find(const QString &code) const
{
    // This is a linear search that returns the first currency with that code.
    const auto found = std::find_if(currencies.begin(), currencies.end(),
                                    [&code](const Currency &currency) { return currency.code == code; });
    return found == currencies.end() ? nullptr : &*found;
}

RateSheet rateSheetOf(const platform::data::Table &table, const RatesBulletin &bulletin)
{
    RateSheet sheet;
    sheet.bulletin = bulletin;
    // Rows are read in table order. Rows without a text code, rows in the home currency and
    // repeated codes are skipped, so the first row of a code wins.
    for (int row = 0; row < table.rowCount(); ++row) {
        const auto *code = std::get_if<std::string>(&table.value(row, DovizKodu));
        if (!code || code->empty())
            continue;
        RateSheet::Currency currency;
        currency.code = QString::fromStdString(*code);
        if (currency.code == kHomeCurrency || sheet.find(currency.code))
            continue;
        // A cell holding another type leaves the name, unit or rate empty, and quoteOf later
        // refuses an empty unit or rate.
        if (const auto *name = std::get_if<std::string>(&table.value(row, DovizCinsi)))
            currency.name = QString::fromStdString(*name);
        if (const auto *unit = std::get_if<std::int32_t>(&table.value(row, Birim)))
            currency.unit = *unit;
        // The rate in column kRateKinds[i] goes to rates[i].
        for (std::size_t i = 0; i < kRateKinds.size(); ++i) {
            if (const auto *rate = std::get_if<double>(&table.value(row, kRateKinds[i])))
                currency.rates[i] = *rate;
        }
        sheet.currencies.push_back(std::move(currency));
    }
    return sheet;
}

Conversion convert(const ConversionRequest &request, const RateSheet &sheet, const QLocale &locale)
{
    // Direction marks come along when an amount is copied from right-to-left text; they are
    // dropped as the URL box drops them around a day.
    const QString typed = platform::text::withoutBidiControls(request.amount).trimmed();
    if (typed.isEmpty())
        return failure(QStringLiteral("Çevrilecek tutarı yazın."));
    const std::optional<Decimal> amount = readDecimal(typed, locale);
    if (!amount) {
        const Decimal example{123456, 2};
        return failure(
            QStringLiteral("Tutar okunamadı: %1 (örnek: %2)").arg(typed, formatDecimal(example, 2, locale)));
    }

    const bool fromHome = request.from == kHomeCurrency;
    const bool toHome = request.to == kHomeCurrency;
    std::optional<Quote> from;
    std::optional<Quote> to;
    // When both sides are the same currency, no quote is looked up, so even a code absent from the
    // sheet converts to itself and the amount is only rounded.
    if (request.from != request.to) {
        QString why;
        // The home currency needs no quote; any other side fails with the reason quoteOf wrote.
        if (!fromHome && !(from = quoteOf(sheet, request.from, request.kind, why)))
            return failure(why);
        if (!toHome && !(to = quoteOf(sheet, request.to, request.kind, why)))
            return failure(why);
    }

    const std::optional<Decimal> result = converted(*amount, from, to);
    if (!result)
        return failure(QStringLiteral("Tutar çevrilemeyecek kadar büyük."));

    // The result is written at its own scale, two or four decimals.
    QString line = QStringLiteral("%1 %2 = %3 %4")
                       .arg(formatDecimal(*amount, 0, locale), request.from,
                            formatDecimal(*result, result->scale, locale), request.to);
    QStringList sources;
    // In a cross between two foreign currencies, each rate is written with its code first, so the
    // two rates can be told apart.
    const bool cross = from && to;
    if (from || to) {
        QStringList rates;
        for (const std::optional<Quote> &quote : {from, to}) {
            if (quote)
                rates.append(rateText(*quote, cross, locale));
        }
        sources.append(QStringLiteral("TCMB %1 %2").arg(kindTitle(request.kind), rates.join(QStringLiteral(", "))));
    }
    // The bulletin's name is added only when it has a date or a number.
    if (const QString bulletin = bulletinName(sheet.bulletin); !bulletin.isEmpty())
        sources.append(QStringLiteral("bülten ") + bulletin);
    if (!sources.isEmpty())
        line += QStringLiteral(" — ") + sources.join(QStringLiteral(", "));
    return Conversion{true, line};
}
