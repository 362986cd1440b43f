#pragma once

#include "FaceFileStamp.h"

#include <QDockWidget>
#include <QTimer>

#include <cstddef>
#include <string>

class DataRowsModel;
class QLabel;
class QTableView;

// Beside the stage: the rows of the scene's data sheet, the one the stage
// shows marked. Choosing a row asks for it to be shown; the sheet is read
// again when another program changes it, once it has held still.
class DataPane : public QDockWidget {
    Q_OBJECT
public:
    explicit DataPane(QWidget* parent);

    // Shows the rows of the sheet at path (absolute; empty: no sheet), row
    // (from 1) as the one on the stage, and the fields that have no column
    // in it ("{name}, {role}"; empty: none).
    void showData(const std::string& path, std::size_t row, const QString& unfilled);

    QTableView* table() const { return m_table; }

signals:
    // The user chose row (from 1) for the stage.
    void rowChosen(std::size_t row);
    // The sheet was read again after it changed on disk.
    void sheetChanged();

private:
    void readSheet();
    void followSheet();
    // What is wrong: the sheet cannot be read, or fields have no column.
    void showProblem();

    DataRowsModel* m_model;
    QLabel* m_name;
    QLabel* m_problem;
    QTableView* m_table;
    QTimer m_follow;
    std::string m_path;
    std::size_t m_row = 0;
    QString m_unfilled;
    // Why the sheet could not be read last time; the rows read before stay.
    QString m_readError;
    // The version of the sheet shown, and the one seen at the last look.
    FaceFileStamp m_read;
    FaceFileStamp m_seen;
    // Set while the pane itself moves the selection.
    bool m_placing = false;
};
