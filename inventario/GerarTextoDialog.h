#pragma once

#include <QDialog>

class DuvImport;
class Opener;
class Prompts;
class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TDM;

namespace DuvInventario {

/// "Gerar Arquivo Texto": asks for the inventory date and the fiscal
/// period, writes the open movement's fiscal text file into the TXT folder
/// and shows its lines. Created once with the main window and shown
/// modally from it; its controls keep their values between showings.
class TfrmGerarTexto : public QDialog
{
    Q_OBJECT

public:
    TfrmGerarTexto(Prompts &prompts, Opener &opener, TDM &dm, DuvImport &duv,
                   QWidget *parent = nullptr);

    /// Generates and writes the file: the label names it, the memo gets its
    /// lines. Returns whether the file was written; failures are shown
    /// (checks' box, conversion error, a file that cannot be written) and
    /// leave no file half written.
    bool generate();

    QDateEdit *dtInventario;
    QComboBox *cbPerFiscal;
    QComboBox *cbAnoPerFiscal;
    QPushButton *Button1;
    QLabel *Label3;
    QToolButton *BitBtn1;
    QPlainTextEdit *Memo1;
    QLabel *Panel1;

private slots:
    void Button1Click();
    void BitBtn1Click();
    void cbPerFiscalChange();

private:
    /// Before a file with items that have no type is written: names them,
    /// says the file would be refused, and asks; true to write it anyway.
    bool confirmItemsWithoutType(const QStringList &codes);

    Prompts &m_prompts;
    Opener &m_opener;
    TDM &m_dm;
    DuvImport &m_duv;
};

} // namespace DuvInventario
