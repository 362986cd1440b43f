/*
 * Keeps a docked table of a data sheet's rows in step with the stage. showData takes the sheet
 * path, the stage's row and the unfilled field names; it reads the sheet only when the path
 * changes, and it marks the row. A timer compares the file's stamp every half second and reads the
 * file again only after two looks agree, then emits sheetChanged. Changes to the table's current
 * row become rowChosen, except while m_placing is set. That flag guards the pane's own selection
 * moves and model resets from echoing back. Read errors and unfilled fields share one red label.
 */
#include "DataPane.h"

#include "DataRowsModel.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// How often the pane looks for a changed sheet.
constexpr int kFollowMilliseconds = 500;

}

DataPane::DataPane(QWidget* parent)
    : QDockWidget(QStringLiteral("Data Rows"), parent)
    , m_model(new DataRowsModel(this))
    , m_name(new QLabel)
    , m_problem(new QLabel)
    , m_table(new QTableView)
{
    setObjectName(QStringLiteral("dataPane"));
    m_name->setObjectName(QStringLiteral("dataSheetName"));
    m_problem->setObjectName(QStringLiteral("dataProblem"));
    m_problem->setStyleSheet(QStringLiteral("color: #d00000;"));
    m_problem->setWordWrap(true);
    m_problem->hide();
    m_table->setObjectName(QStringLiteral("dataRows"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setStretchLastSection(true);
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // The table counts from 0 and the scene from 1, so table row 2 is scene row 3;
                // when m_row is already 3, nothing is emitted.
                if (!m_placing && current.isValid() && static_cast<std::size_t>(current.row()) + 1 != m_row)
                    emit rowChosen(static_cast<std::size_t>(current.row()) + 1);
            });

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_name);
    layout->addWidget(m_problem);
    layout->addWidget(m_table);
    setWidget(body);

    m_follow.setInterval(kFollowMilliseconds);
    connect(&m_follow, &QTimer::timeout, this, &DataPane::followSheet);
}

void DataPane::showData(const std::string& path, std::size_t row, const QString& unfilled)
{
    // A new path drops the old rows and name before reading, so a failed read leaves no rows of
    // the previous sheet on show.
    if (path != m_path) {
        m_path = path;
        // Another sheet's rows never stand for this one's.
        m_model->setSheet({});
        m_name->clear();
        readSheet();
    }
    // Polling runs only while a path is set. Starting it only when it is inactive keeps each call
    // from restarting its interval.
    if (m_path.empty())
        m_follow.stop();
    else if (!m_follow.isActive())
        m_follow.start();
    m_row = row;
    m_model->setShownRow(row);
    // Raised so the currentRowChanged handler does not report this move as a user's choice.
    m_placing = true;
    // Row 0, or a row past the end such as row 5 of a 3-row sheet, clears the selection instead.
    if (row >= 1 && static_cast<int>(row) <= m_model->rowCount()) {
        const QModelIndex shown = m_model->index(static_cast<int>(row) - 1, 0);
        m_table->selectionModel()->setCurrentIndex(shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_table->scrollTo(shown);
    } else {
        m_table->clearSelection();
    }
    m_placing = false;
    m_unfilled = unfilled;
    showProblem();
}

void DataPane::showProblem()
{
    // A read error outranks unfilled fields; only one message shows at a time.
    const QString problem = !m_readError.isEmpty() ? m_readError
        : m_unfilled.isEmpty()                      ? QString()
                                                    : QStringLiteral("No column for ") + m_unfilled;
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
}

void DataPane::readSheet()
{
    // Both stamps are set to the file as read, so a later change needs two matching looks before
    // it is read.
    m_read = StampFaceFile(m_path);
    m_seen = m_read;
    m_readError.clear();
    if (m_path.empty()) {
        m_model->setSheet({});
        m_name->clear();
        return;
    }
    std::string error;
    std::optional<DataSheet> sheet = DataSheet::Read(m_path, error);
    const QString name = QFileInfo(QString::fromStdString(m_path)).fileName();
    m_name->setToolTip(QString::fromStdString(m_path));
    if (!sheet) {
        // The rows read last stay, with what is wrong with the sheet now.
        m_readError = QString::fromStdString(error);
        showProblem();
        return;
    }
    // A successful read leaves m_readError cleared above; callers then call showProblem to hide an
    // earlier error.
    const std::size_t rows = sheet->rowCount();
    m_name->setText(rows == 1 ? name + QStringLiteral(": 1 row") : name + QStringLiteral(": %1 rows").arg(rows));
    // Resetting the model can move the current index, and that move must not emit rowChosen.
    m_placing = true;
    m_model->setSheet(std::move(sheet));
    m_placing = false;
}

void DataPane::followSheet()
{
    const FaceFileStamp stamp = StampFaceFile(m_path);
    // The file is unchanged since it was last read.
    if (stamp == m_read)
        return;
    // A sheet being written changes from look to look; it is read once it
    // has held still for one.
    if (!(stamp == m_seen)) {
        m_seen = stamp;
        return;
    }
    readSheet();
    // readSheet refreshes the label only on failure, so success needs this call to clear an old
    // error.
    showProblem();
    emit sheetChanged();
}
