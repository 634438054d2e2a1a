#pragma once

#include <QPointer>
#include <QTableView>

#include "platform/ui/datasource.h"

namespace platform::ui {

/// A read-only data grid over a DataSource: a title row, a narrow indicator column marking the
/// current row, whole-row selection that follows the table's current row both ways (a click or a
/// key moves the table; a move of the table moves the highlight), user-resizable columns, lines
/// between rows and columns, Tab moving from cell to cell. Ctrl+C copies the current row's
/// display texts, tab-separated.
class DBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);

    /// Shows `source` (not owned; it must outlive the grid or be replaced first).
    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return m_source; }

    /// The current row's display texts joined by tabs; empty when there is no current row.
    QString currentRowText() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void showCursor(int row);

    QPointer<DataSource> m_source;
    bool m_following = false;
};

} // namespace platform::ui
