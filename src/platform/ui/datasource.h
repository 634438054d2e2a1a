// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include "platform/data/table.h"

namespace platform::ui {

/// Shows a platform::data::Table to Qt's item views and links it to the grid and the navigator:
/// one model row per posted row, one column per field, cells as the table's display text (the
/// table decides formats, nulls and locale). It observes the table: a change of rows becomes one
/// model reset, a move of the table's current row becomes cursorMoved, and a change of the
/// open state becomes stateChanged. The table must outlive the data source.
class DataSource : public QAbstractTableModel, private data::TableObserver
{
    Q_OBJECT
public:
    explicit DataSource(data::Table &table, QObject *parent = nullptr);
    ~DataSource() override;
    DataSource(const DataSource &) = delete;
    DataSource &operator=(const DataSource &) = delete;

    data::Table &table() noexcept { return m_table; }
    const data::Table &table() const noexcept { return m_table; }

    /// The table's current row, -1 when there is none.
    int currentRow() const noexcept { return m_table.currentRow(); }
    /// Makes `row` the table's current row (a click in the grid); rows outside are ignored.
    void setCurrentRow(int row);

    /// A column's title row text; the column's own name unless set.
    QString columnTitle(int column) const;
    void setColumnTitle(int column, const QString &title);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    /// The table's current row moved (or was set again after a reset); -1 when there is none.
    void cursorMoved(int row);
    /// Rows, current row or open state changed: whatever depends on them should look again.
    void stateChanged();

private:
    bool isShown(const QModelIndex &index) const;
    void dataReset() override;
    void currentRowChanged(int row) override;
    void activeChanged(bool active) override;

    data::Table &m_table;
    QStringList m_titles;
    int m_shownCurrent = -1;
};

} // namespace platform::ui
