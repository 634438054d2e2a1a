// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// The history module's entry: the one function the program looks up after loading it.

#include "history/historymodule.h"

#include <utility>

#include "history/historywindow.h"

namespace {

class HistoryWindows final : public HistoryModule
{
public:
    QWidget *newWindow(std::string code, const QString &name, FetchSettings settings, QWidget *parent) override
    {
        return new HistoryWindow(std::move(code), name, std::move(settings), parent);
    }
};

} // namespace

extern "C" HistoryModule *selvoran_history_module()
{
    static HistoryWindows module;
    return &module;
}
