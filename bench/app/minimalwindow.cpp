// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// The start-up baseline: a Qt 6 window of Selvoran's size that only shows itself. Built a second
// time linked to libcurl and libxml2 (SELVORAN_LINK_FETCH_LIBRARIES), to tell the cost of loading
// that library stack apart from the cost of Selvoran's own start-up.
#include <QApplication>
#include <QWidget>

#ifdef SELVORAN_LINK_FETCH_LIBRARIES
#include <curl/curl.h>
#include <libxml/xmlversion.h>
#endif

int main(int argc, char *argv[])
{
#ifdef SELVORAN_LINK_FETCH_LIBRARIES
    // One call into each, so that the libraries are linked and loaded like Selvoran's.
    if (curl_version() == nullptr)
        return 1;
    xmlCheckVersion(LIBXML_VERSION);
#endif
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Baseline"));
    window.resize(641, 347);
    window.show();
    return QApplication::exec();
}
