#pragma once

#include "DemoInstallation.h"

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>

/// What the demo installation draws: its taxpayers, their periods and each
/// movement's products and stock, from the options' seed alone, so that the
/// same options always give the same data. Internal to DemoInstallation,
/// which lays the drawn data out in DUV's tables (DuvTables).
namespace DemoPlan {

using DemoInstallation::AwkwardCases;
using DemoInstallation::Movement;
using DemoInstallation::Options;

struct Taxpayer
{
    QString registration;
    bool listed = true;
    int serial = 0; ///< for the products' keys
    int catalog = 0;
    QString cnpj, name, town, uf, fax, street, complement, district, cep, contact, phone, mail;
    int number = 0;
    int postBox = 0;
    QString responsible, responsibleCpf, responsiblePhone, responsibleMail;
    QString accountant, accountantCpf, crc, accountantPhone1, accountantPhone2, accountantFax;
    QString accountantMail;
    int accountantPostBox = 0;
    QString itemsIn;
};

struct PlannedMovement
{
    int taxpayer = 0;
    QDate month;
    int products = 0;
    AwkwardCases awkward;
    bool latest = false;        ///< the taxpayer's last period
    double previousBalance = 0; ///< Saldo_Credor_PF_Anterior
    double debits = 0;
    double credits = 0;
    Movement summary;
};

struct Plan
{
    std::uint32_t seed = 0;
    int inventoryPercent = 0;
    QList<Taxpayer> taxpayers;
    QList<PlannedMovement> movements; ///< in folder-name order
};

struct ProductRow
{
    QString code, description, unit, ncm, previousCode, previousEnd;
    double price = 0;
    bool weighed = false;
    bool substitution = false;
};

/// The stock of one product in a movement's inventory.
struct StockCount
{
    double quantity = 0;
    double unitCost = 0;    ///< valued at cost, below the selling price
    bool warehouse = false; ///< kept in a third party's warehouse
};

/// The plan of the options (the taxpayers and their movements, in folder
/// order). Throws DuvError for options out of range.
Plan make(const Options &options);
/// What write() reports of a plan.
DemoInstallation::Summary summaryOf(const Plan &plan);

/// Product `index` of a taxpayer: the same code and description in every
/// period of that taxpayer.
ProductRow product(const Plan &plan, const Taxpayer &t, int index);
/// Whether product `index` of the movement has an inventory row.
bool hasInventoryRow(const Plan &plan, const PlannedMovement &m, int index);
/// The stock of product `index` (p) of the movement.
StockCount stock(const Plan &plan, const PlannedMovement &m, int index, const ProductRow &p);

/// MMYYYY.
QString periodText(const QDate &month);
QDate lastDay(const QDate &month);
double round2(double value);

} // namespace DemoPlan
