// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/commandline.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include <QCommandLineParser>
#include <QFileInfo>

#ifndef SELVORAN_VERSION
#error "SELVORAN_VERSION must come from the build"
#endif

namespace {

// One row of the program's option table: kOptions feeds both the parser (optionOf) and helpText,
// and its order decides which request wins in requestOf.
struct OptionDef
{
    /// What the option asks for on its own; Run for an option that only qualifies another.
    CommandLineRequest request;
    // Both names are registered on the same QCommandLineOption, so "-h" and "--help" set the same
    // option.
    const char *shortName;
    const char *longName;
    const char16_t *valueName; ///< the value's name in the help text; nullptr for an option without one
    const char16_t *description;
};

// The only option that takes a value, which readCommandLine relies on when the parser reports a
// missing value.
constexpr char kFormatOption[] = "format";

// The program's own options: the parser and the help text both come from here. In order of
// precedence: the first asked for wins.
constexpr std::array<OptionDef, 4> kOptions = {{
    {CommandLineRequest::Help, "h", "help", nullptr, u"Bu yardımı gösterir ve çıkar."},
    {CommandLineRequest::Version, "v", "version", nullptr, u"Sürüm bilgisini gösterir ve çıkar."},
    {CommandLineRequest::Print, "p", "print", nullptr,
     u"Kurları pencere açmadan standart çıktıya yazar ve çıkar."},
    {CommandLineRequest::Run, "f", kFormatOption, u"BİÇİM",
     u"--print çıktısının biçimi: text (hizalı tablo, varsayılan), csv veya json."},
}};

// The --format values, in PrintFormat order.
constexpr std::array<const char *, 3> kFormatNames = {"text", "csv", "json"};

// Giving the option a value name is what makes QCommandLineParser expect a value after it; without
// a valueName the option is a plain switch.
QCommandLineOption optionOf(const OptionDef &def)
{
    QCommandLineOption option({QLatin1String(def.shortName), QLatin1String(def.longName)},
                              QString::fromUtf16(def.description));
    if (def.valueName)
        option.setValueName(QString::fromUtf16(def.valueName));
    return option;
}

// Reads `arguments` against the program's options. A single dash starts a long option, as in
// Qt's own (-platform, -reverse), so that no Qt option reads as a run of one-letter options.
// Returns whether the line read without an unknown option or a missing value.
bool parse(QCommandLineParser &parser, const QStringList &arguments)
{
    // Without this, "-reverse" would be read as -r -e -v -e -r -s -e and would set --version; with
    // it, Qt's options come out as unknown long options instead.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionDef &def : kOptions)
        parser.addOption(optionOf(def));
    // False on an unknown option or a missing value; informationRequest ignores the result and
    // still asks the parser which options were set.
    return parser.parse(arguments);
}

void print(std::FILE *stream, const QString &text)
{
    // Encoded for the terminal's locale so the Turkish letters survive; nothing is appended, so
    // every text carries its own newlines.
    std::fputs(text.toLocal8Bit().constData(), stream);
}

CommandLineRequest requestOf(const QCommandLineParser &parser)
{
    // The first set option in table order wins, so "-p -h" gives Help; Run rows are skipped
    // because --format on its own asks for nothing.
    for (const OptionDef &def : kOptions) {
        if (def.request != CommandLineRequest::Run && parser.isSet(QLatin1String(def.longName)))
            return def.request;
    }
    return CommandLineRequest::Run;
}

// The option `name` as it was typed among `arguments`: its name with its dashes, without a value
// after "=".
QString typedOption(const QString &name, const QStringList &arguments)
{
    // mid(1) skips the program's name; section keeps the text before the first '=', so
    // "--format=xml" is compared as "--format".
    for (const QString &argument : arguments.mid(1)) {
        const QString option = argument.section(u'=', 0, 0);
        // Strips two dashes or one before comparing, so "-format" and "--format" both match and
        // the message echoes the form the user typed.
        if (option.startsWith(u'-') && QStringView(option).sliced(option.startsWith(u"--") ? 2 : 1) == name)
            return option;
    }
    // The bare name when no typed argument matches it.
    return name;
}

CommandLine refusal(const QString &message)
{
    // An Error line carries only its message; start stays empty and the format stays Text.
    return {CommandLineRequest::Error, message, {}, PrintFormat::Text};
}

} // namespace

CommandLineRequest informationRequest(const QStringList &arguments)
{
    QCommandLineParser parser;
    parse(parser, arguments); // Qt's options are unknown here, and that is no error yet
    return requestOf(parser);
}

CommandLine readCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    if (!parse(parser, arguments)) {
        // The parser gives unknown names without their dashes; typedOption puts them back as
        // typed.
        const QStringList unknown = parser.unknownOptionNames();
        // The parser's other complaint is an option whose value is missing; --format has the only one.
        if (unknown.isEmpty())
            return refusal(QStringLiteral("değer eksik: %1").arg(typedOption(QLatin1String(kFormatOption), arguments)));
        return refusal(QStringLiteral("bilinmeyen seçenek: %1").arg(typedOption(unknown.first(), arguments)));
    }
    const QStringList positional = parser.positionalArguments();
    // Only the first positional argument is used; the message names the first extra one, e.g.
    // "selvoran a b" refuses "b".
    if (positional.size() > 1)
        return refusal(QStringLiteral("beklenmeyen argüman: %1").arg(positional.at(1)));
    CommandLine line{requestOf(parser), {}, {}, PrintFormat::Text};
    if (!positional.isEmpty())
        line.start = positional.first();
    // The value is checked before the request, so "--format=xml" without --print is refused for
    // its format rather than for the missing --print.
    if (parser.isSet(QLatin1String(kFormatOption))) {
        const QString name = parser.value(QLatin1String(kFormatOption));
        const auto known = std::find_if(kFormatNames.begin(), kFormatNames.end(),
                                        [&name](const char *format) { return name == QLatin1String(format); });
        if (known == kFormatNames.end())
            return refusal(QStringLiteral("bilinmeyen biçim: %1 (text, csv veya json olmalı)").arg(name));
        // Run here means no help, version or print was asked; with --help or --version the format
        // is accepted and simply goes unused.
        if (line.request == CommandLineRequest::Run)
            return refusal(QStringLiteral("%1 yalnızca --print ile kullanılır")
                               .arg(typedOption(QLatin1String(kFormatOption), arguments)));
        // The index into kFormatNames is the PrintFormat value: "csv" sits at index 1, giving
        // PrintFormat::Csv.
        line.format = static_cast<PrintFormat>(known - kFormatNames.begin());
    }
    return line;
}

QString helpText(const QString &program)
{
    QStringList names;
    int width = 0;
    // width ends as the longest name column: "-f, --format BİÇİM" is 18 characters against 13 for
    // "-v, --version", so width is 18.
    for (const OptionDef &def : kOptions) {
        QString name = QStringLiteral("-%1, --%2").arg(QLatin1String(def.shortName), QLatin1String(def.longName));
        if (def.valueName)
            name += u' ' + QString::fromUtf16(def.valueName);
        names.append(name);
        width = std::max(width, static_cast<int>(names.last().size()));
    }
    QString text = QStringLiteral("Kullanım: %1 [seçenekler] [URL|TARİH]\n"
                                  "TCMB'nin günlük döviz kurlarını getirir ve bir tabloda gösterir.\n"
                                  "\n"
                                  "Argüman:\n"
                                  "  URL|TARİH  Açılışta getirilecek adres ya da gün (GG.AA.YYYY, G.A.YYYY,\n"
                                  "             GG.AA.YY, GG/AA/YYYY, GG-AA-YYYY, YYYY-AA-GG, GG.AA, GG/AA,\n"
                                  "             \"11 Aralık 2026\", \"11 Aralık\", \"bugün\", \"dün\" ya da haftanın\n"
                                  "             bir günü, \"cuma\" (en son cuma); o gün bülten yoksa ondan\n"
                                  "             önceki bülten).\n"
                                  "             Verilmezse günün kurları getirilir.\n"
                                  "\n"
                                  "Seçenekler:\n")
                       .arg(programName(program));
    for (std::size_t i = 0; i < kOptions.size(); ++i)
        text += QStringLiteral("  %1  %2\n")
                    .arg(names.at(static_cast<qsizetype>(i)), -width)
                    .arg(QString::fromUtf16(kOptions[i].description));
    text += QStringLiteral("\n"
                           "--print, pencerenin kurallarıyla getirir (gün, önceki bülten, kayıtlı bültenler);\n"
                           "bağlantı yoksa saklanan en yeni bülteni (bir gün için ondan önceki en yakın\n"
                           "saklanan bülteni) yazar ve bunu standart hataya söyler.\n"
                           "Çıkış durumu: 0 kurlar yazıldı; 1 kur yok (nedeni standart hatada);\n"
                           "2 hatalı kullanım.\n"
                           "\n"
                           "Qt'nin kendi seçenekleri de pencereyle geçerlidir: -platform, -style, -reverse gibi.\n");
    return text;
}

QString versionText()
{
    // SELVORAN_VERSION has to be a string literal supplied by the build; the #error above stops
    // the build when it is absent.
    return QStringLiteral("Selvoran, sürüm %1\n").arg(QStringLiteral(SELVORAN_VERSION));
}

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    // Decoded with the locale's encoding, the same one print uses on the way out.
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

QString programName(const QString &program)
{
    // "/usr/bin/selvoran" gives "selvoran"; an empty first argument, such as when argv holds none,
    // falls back to the fixed name.
    return program.isEmpty() ? QStringLiteral("selvoran") : QFileInfo(program).fileName();
}

std::optional<int> answerInformationRequest(int argc, char *argv[])
{
    const QStringList arguments = argumentsOf(argc, argv);
    // This reads raw argv before the application object exists, so Qt's options are still among
    // the arguments and count only as unknown options here.
    switch (informationRequest(arguments)) {
    case CommandLineRequest::Help:
        print(stdout, helpText(arguments.value(0)));
        return 0;
    case CommandLineRequest::Version:
        print(stdout, versionText());
        return 0;
    // These requests need the rest of the program, so nullopt tells the caller to go on.
    case CommandLineRequest::Run:
    case CommandLineRequest::Print:
    case CommandLineRequest::Error:
        break;
    }
    return std::nullopt;
}

std::optional<int> refuseBadCommandLine(const CommandLine &line, const QString &program)
{
    if (line.request != CommandLineRequest::Error)
        return std::nullopt;
    const QString name = programName(program);
    // Both %1 placeholders take the program's name; the status 2 is the "hatalı kullanım" status
    // that helpText documents.
    print(stderr, QStringLiteral("%1: %2\nSeçenekler için: %1 --help\n").arg(name, line.error));
    return 2;
}
