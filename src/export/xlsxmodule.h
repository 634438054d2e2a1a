// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The workbook writer as the program sees it. libxlsxwriter (with minizip) lives in a module of
// its own, libselvoran-xlsx.so, loaded at the first workbook written (platform/module), so that
// the start-up never maps it. The module (xlsxworkbook.cpp) takes nothing from the program but
// this header's types: any program can load it, the tests' too.

#include <optional>
#include <vector>

#include <QByteArray>

#include "export/xlsxexport.h"
#include "platform/module/module.h"

/// What the workbook module offers the program.
class XlsxModule
{
public:
    virtual ~XlsxModule() = default;
    /// workbookXlsx, written.
    virtual std::optional<QByteArray> workbook(const std::vector<XlsxSheet> &sheets) const = 0;
};

/// The module's file, found in the program's module folders.
inline constexpr char kXlsxModuleFile[] = "libselvoran-xlsx.so";
/// The module's entry, `XlsxModule *selvoran_xlsx_module()`: the module's one object.
inline constexpr char kXlsxModuleEntry[] = "selvoran_xlsx_module";

extern "C" XlsxModule *selvoran_xlsx_module();

/// The workbook module, loaded on its first use. Raises platform::Exception with "Çalışma kitabı
/// yazılamadı: modül yüklenemedi (…)" when it cannot be loaded.
inline const XlsxModule &xlsxModule()
{
    return platform::module::load<XlsxModule>(kXlsxModuleFile, kXlsxModuleEntry, "Çalışma kitabı yazılamadı");
}
