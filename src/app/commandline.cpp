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

struct OptionDef
{
    CommandLineRequest request;
    const char *shortName;
    const char *longName;
    const char16_t *description;
};

// The program's own options: the parser and the help text both come from here.
constexpr std::array<OptionDef, 2> kOptions = {{
    {CommandLineRequest::Help, "h", "help", u"Bu yardımı gösterir ve çıkar."},
    {CommandLineRequest::Version, "v", "version", u"Sürüm bilgisini gösterir ve çıkar."},
}};

QCommandLineOption optionOf(const OptionDef &def)
{
    return QCommandLineOption({QLatin1String(def.shortName), QLatin1String(def.longName)},
                              QString::fromUtf16(def.description));
}

// Reads `arguments` against the program's options. A single dash starts a long option, as in
// Qt's own (-platform, -reverse), so that no Qt option reads as a run of one-letter options.
// Returns whether the line read without an unknown option.
bool parse(QCommandLineParser &parser, const QStringList &arguments)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionDef &def : kOptions)
        parser.addOption(optionOf(def));
    return parser.parse(arguments);
}

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

CommandLineRequest requestOf(const QCommandLineParser &parser)
{
    for (const OptionDef &def : kOptions) {
        if (parser.isSet(QLatin1String(def.longName)))
            return def.request;
    }
    return CommandLineRequest::Run;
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
        // The option as it was typed: its name with its dashes, without a value after "=".
        const QString name = parser.unknownOptionNames().value(0);
        QString typed = name;
        for (const QString &argument : arguments.mid(1)) {
            const QString option = argument.section(u'=', 0, 0);
            if (option.startsWith(u'-') && QStringView(option).sliced(option.startsWith(u"--") ? 2 : 1) == name) {
                typed = option;
                break;
            }
        }
        return {CommandLineRequest::Error, QStringLiteral("bilinmeyen seçenek: %1").arg(typed), {}};
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return {CommandLineRequest::Error, QStringLiteral("beklenmeyen argüman: %1").arg(positional.at(1)), {}};
    CommandLine line{requestOf(parser), {}, {}};
    if (!positional.isEmpty())
        line.start = positional.first();
    return line;
}

QString helpText(const QString &program)
{
    QStringList names;
    int width = 0;
    for (const OptionDef &def : kOptions) {
        names.append(QStringLiteral("-%1, --%2").arg(QLatin1String(def.shortName), QLatin1String(def.longName)));
        width = std::max(width, static_cast<int>(names.last().size()));
    }
    QString text = QStringLiteral("Kullanım: %1 [seçenekler] [URL|TARİH]\n"
                                  "TCMB'nin günlük döviz kurlarını getirir ve bir tabloda gösterir.\n"
                                  "\n"
                                  "Argüman:\n"
                                  "  URL|TARİH  Açılışta getirilecek adres ya da gün (GG.AA.YYYY, G.A.YYYY,\n"
                                  "             GG.AA.YY, GG/AA/YYYY, GG-AA-YYYY, YYYY-AA-GG, \"bugün\" veya\n"
                                  "             \"dün\"; o gün bülten yoksa ondan önceki bülten).\n"
                                  "             Verilmezse günün kurları getirilir.\n"
                                  "\n"
                                  "Seçenekler:\n")
                       .arg(QFileInfo(program).fileName());
    for (std::size_t i = 0; i < kOptions.size(); ++i)
        text += QStringLiteral("  %1  %2\n")
                    .arg(names.at(static_cast<qsizetype>(i)), -width)
                    .arg(QString::fromUtf16(kOptions[i].description));
    text += QStringLiteral("\nQt'nin kendi seçenekleri de geçerlidir: -platform, -style, -reverse gibi.\n");
    return text;
}

QString versionText()
{
    return QStringLiteral("Selvoran, sürüm %1\n").arg(QStringLiteral(SELVORAN_VERSION));
}

std::optional<int> answerInformationRequest(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    switch (informationRequest(arguments)) {
    case CommandLineRequest::Help:
        print(stdout, helpText(arguments.value(0, QStringLiteral("selvoran"))));
        return 0;
    case CommandLineRequest::Version:
        print(stdout, versionText());
        return 0;
    case CommandLineRequest::Run:
    case CommandLineRequest::Error:
        break;
    }
    return std::nullopt;
}

std::optional<int> refuseBadCommandLine(const CommandLine &line, const QString &program)
{
    if (line.request != CommandLineRequest::Error)
        return std::nullopt;
    const QString name = program.isEmpty() ? QStringLiteral("selvoran") : QFileInfo(program).fileName();
    print(stderr, QStringLiteral("%1: %2\nSeçenekler için: %1 --help\n").arg(name, line.error));
    return 2;
}
