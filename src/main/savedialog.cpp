// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "main/savedialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include "export/rateexport.h"
#include "export/ratesave.h"

namespace {

// The last save's folder and its format suffix are stored under these keys.
constexpr char kFolderKey[] = "save/folder";
constexpr char kFormatKey[] = "save/format";

QSettings settings()
{
    // Every call uses the same organization and application names, so suggestedSavePath and
    // rememberSave read and write one store.
    return QSettings(QStringLiteral("Selvoran"), QStringLiteral("Selvoran"));
}

// The filters in the order the dialog lists them; each one's format.
struct Filter
{
    const char16_t *text;
    SaveFormat format;
};
// This order is the dialog's filter order. kAllFiles is appended after these and maps to no
// format.
constexpr Filter kFilters[] = {
    {u"CSV dosyaları (*.csv)", SaveFormat::Csv},
    {u"Excel çalışma kitabı (*.xlsx)", SaveFormat::Xlsx},
};
constexpr char16_t kAllFiles[] = u"Tüm dosyalar (*)";

QString withSuffix(const QString &name, SaveFormat format)
{
    const QFileInfo info(name);
    const QString suffix = info.suffix().toLower();
    // Only a known suffix is stripped, and it is compared in lowercase. "kurlar.CSV" becomes
    // "kurlar.xlsx", while "kurlar.txt" keeps its whole name and becomes "kurlar.txt.xlsx".
    const QString base = (suffix == saveSuffix(SaveFormat::Csv) || suffix == saveSuffix(SaveFormat::Xlsx))
                             ? info.completeBaseName()
                             : info.fileName();
    return base + u'.' + saveSuffix(format);
}

} // namespace

QString suggestedSavePath(std::optional<QDate> bulletinDate)
{
    QSettings kept = settings();
    QString folder = kept.value(QLatin1String(kFolderKey)).toString();
    // If no folder was remembered, or the remembered folder no longer exists, the documents folder
    // is used.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Only the Xlsx suffix exactly as saveSuffix spells it selects Xlsx; a missing or other value
    // means CSV.
    const SaveFormat format = kept.value(QLatin1String(kFormatKey)).toString() == saveSuffix(SaveFormat::Xlsx)
                                  ? SaveFormat::Xlsx
                                  : SaveFormat::Csv;
    return QDir(folder).filePath(withSuffix(csvFileName(bulletinDate), format));
}

void rememberSave(const QString &path)
{
    QSettings kept = settings();
    kept.setValue(QLatin1String(kFolderKey), QFileInfo(path).absolutePath());
    kept.setValue(QLatin1String(kFormatKey), saveSuffix(saveFormatOf(path)));
}

QString askSavePath(QWidget *parent, const QString &suggested)
{
    QStringList filters;
    for (const Filter &filter : kFilters)
        filters.append(QString::fromUtf16(filter.text));
    filters.append(QString::fromUtf16(kAllFiles));

    QFileDialog dialog(parent, QStringLiteral("Farklı kaydet"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    const SaveFormat format = saveFormatOf(suggested);
    // The filter whose format matches the suggested name's is preselected. If none matches, the
    // dialog keeps its default filter.
    for (const Filter &filter : kFilters) {
        if (filter.format == format)
            dialog.selectNameFilter(QString::fromUtf16(filter.text));
    }
    // The dialog appends this suffix to a typed name that has none.
    dialog.setDefaultSuffix(saveSuffix(format));
    dialog.setDirectory(QFileInfo(suggested).absolutePath());
    dialog.selectFile(QFileInfo(suggested).fileName());
    // This runs on each filter change while exec is running, so capturing the dialog by reference
    // holds. "Tüm dosyalar" matches no Filter and changes nothing.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &chosen) {
        for (const Filter &filter : kFilters) {
            if (chosen != QString::fromUtf16(filter.text))
                continue;
            dialog.setDefaultSuffix(saveSuffix(filter.format));
            const QStringList names = dialog.selectedFiles();
            if (!names.isEmpty())
                dialog.selectFile(withSuffix(QFileInfo(names.first()).fileName(), filter.format));
        }
    });
    // Cancelling, or accepting with no file selected, gives an empty path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}
