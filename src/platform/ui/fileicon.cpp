// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/fileicon.h"

#include <algorithm>
#include <utility>

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace platform::ui {

namespace {

class FileIconEngine : public QIconEngine
{
public:
    explicit FileIconEngine(QList<IconFile> files) : m_files(std::move(files))
    {
        // Holds only each file's size and path, never a decoded image: every pixmap request reads
        // and decodes its file again, and the result belongs to the caller alone.
        std::sort(m_files.begin(), m_files.end(),
                  [](const IconFile &a, const IconFile &b) { return a.size.width() < b.size.width(); });
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        if (m_files.isEmpty() || size.isEmpty())
            return {};
        // For example, with files of 16, 32, 48 and 256 pixels, a request for 40 x 40 picks the 48
        // file and one for 300 x 300 finds none, so the 256 file is used.
        const auto fits = std::find_if(m_files.cbegin(), m_files.cend(), [&size](const IconFile &file) {
            return file.size.width() >= size.width() && file.size.height() >= size.height();
        });
        // Through QImage: QPixmap's own loading would keep the image in the pixmap cache.
        const QPixmap image = QPixmap::fromImage(QImage((fits != m_files.cend() ? *fits : m_files.constLast()).path));
        // An unreadable file gives a null pixmap; a file within the request (256 pixels for 300 x
        // 300) comes back at its own size, and only a larger one is scaled down.
        if (image.isNull() || (image.width() <= size.width() && image.height() <= size.height()))
            return image;
        return image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        // An image is never drawn larger than its file; a smaller one keeps its proportions.
        if (m_files.isEmpty())
            return {};
        const QSize largest = m_files.constLast().size;
        // With 256 x 256 as the largest file, a request for 64 x 64 is answered as asked, while
        // 512 x 128 gives 128 x 128, the largest size fitted into the request.
        return largest.width() >= size.width() && largest.height() >= size.height()
                   ? size
                   : largest.scaled(size, Qt::KeepAspectRatio);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const IconFile &file : m_files)
            sizes.append(file.size);
        return sizes;
    }

    bool isNull() override { return m_files.isEmpty(); }

    QString key() const override { return QStringLiteral("selvoran-files"); }

    QIconEngine *clone() const override { return new FileIconEngine(m_files); }

private:
    QList<IconFile> m_files; // smallest first
};

} // namespace

QIcon iconFromFiles(QList<IconFile> files)
{
    // QIcon owns the engine from here on.
    return QIcon(new FileIconEngine(std::move(files)));
}

} // namespace platform::ui
