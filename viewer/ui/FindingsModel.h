#pragma once

#include "FileValidator.h"

#include <QAbstractTableModel>

namespace viewer::ui {

/// The findings of a whole-file check, one row each, in line order; after
/// them, when there is one, a note row: "Nenhum problema encontrado (N
/// linhas)" for a clean file, or how many of each severity the list left
/// out when the findings went past its limits.
class FindingsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        Linha,
        Colunas,
        Gravidade,
        Campo,
        Mensagem
    };
    static constexpr int ColumnCount = 5;

    explicit FindingsModel(QObject *parent = nullptr);

    /// Shows a check's result (replacing the previous one).
    void setResult(ValidationResult result);
    void clear();
    bool hasResult() const { return m_hasResult; }
    const ValidationResult &result() const { return m_result; }

    /// The finding of a row; nullptr for the note row or a row out of range.
    const Finding *finding(int row) const;
    /// The row of the note, or -1.
    int noteRow() const { return m_note.isEmpty() ? -1 : int(m_result.findings.size()); }
    QString note() const { return m_note; }

    /// "Validação: 2 erros, 1 aviso", or "Validação" before any check; with
    /// what the list left out: "Validação: 3 erros, 7000 avisos (fora da
    /// lista: 2000 avisos)".
    QString title() const;

    /// The rows (all when `rows` is empty) as text: a header line, then one
    /// line per row, cells separated by tabs ("\n" between lines), for the
    /// clipboard.
    QString toTabSeparated(const QList<int> &rows = {}) const;
    /// The whole list as CSV for spreadsheet programs: UTF-8 with a byte
    /// order mark, cells separated by ";" (the list separator of Portuguese
    /// systems), quoted where needed, CR LF after every line.
    QByteArray toCsv() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QString cell(int row, int column) const;

    ValidationResult m_result;
    QString m_note;
    bool m_hasResult = false;
};

} // namespace viewer::ui
