#pragma once
// Copies of a data module's datasets in a module of their own, for a window that shows a record
// beside the one the module holds (a read-only view of a contract an editor may have open):
//
//   auto *rows = new DatasetCopies(QStringLiteral("TfrmContractEdit1"), *dtmdlBusiness,
//                                  {"adodtstContract", "adodtstCdetails"});
//   DataModule::find("TfrmContractEdit1.adodtstContract");   // the copy
//
// A copy has the source's text and write mode, its calculated fields and formats, the masters
// among the copies, the lookups (a copied list is read from its copy, any other from the
// source's modules) and the rules, installed with the source's rule context; the rules that
// look for a dataset of their module find the copy.
#include "data/datamodule.h"

namespace kv {

class DatasetCopies : public DataModule {
    Q_OBJECT
public:
    DatasetCopies(const QString &name, const DataModule &source, const QStringList &names, QObject *parent = nullptr);
};

} // namespace kv
